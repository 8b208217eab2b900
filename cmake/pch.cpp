// The precompiled header sets need a source to belong to.
