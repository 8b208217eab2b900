#pragma once

// The swappable implementation behind a process-wide service: tests put
// their own in, everything else gets the real one.
template <class Interface>
class CSeam {
 public:
  Interface& Get(Interface& pReal) const { return mInstalled ? *mInstalled : pReal; }
  // Installs pReplacement (not owned; nullptr returns to the real one) and
  // gives back the one it replaces.
  Interface* Set(Interface* pReplacement) {
    Interface* previous = mInstalled;
    mInstalled = pReplacement;
    return previous;
  }

 private:
  Interface* mInstalled = nullptr;
};
