/*
 * Builds a QFont from an automation object by reading its Name, Size, Bold and Italic properties
 * one after another.
 */
#include "FontArg.h"

#include "platform/AutoObject.h"
#include "kvbase/CErrorService.h"

QFont FontFromObject(const Variant& pValue) {
  const Variant::ObjectRef object = pValue.ToObject();
  if (!object) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  QFont font(object->Get(QStringLiteral("Name")).ToString());
  // Fractional sizes are kept: 10.5 stays 10.5.
  font.setPointSizeF(object->Get(QStringLiteral("Size")).ToDouble());
  font.setBold(object->Get(QStringLiteral("Bold")).ToBool());
  font.setItalic(object->Get(QStringLiteral("Italic")).ToBool());
  return font;
}
