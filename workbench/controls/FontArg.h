#pragma once
#include <QFont>

#include "platform/Variant.h"

// A font handed over by name: an object answering Name, Size (points),
// Bold and Italic. Nothing (no object) is "object variable not set".
QFont FontFromObject(const Variant& pValue);
