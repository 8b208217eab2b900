/*
 * Builds a shared parameter definition with the given id and data type, plus a format and caption
 * that stay empty unless given, for tests that hand definitions to the proxy.
 */
#pragma once
#include <memory>
#include <ostream>
#include <QString>
#include <QStringList>

#include "kvbase/CParamDef.h"
#include "kvbase/testsupport/QtPrinters.h"

// A definition with what the proxy reads of it.
inline CParamDefRef MakeDef(const QString& pID, int32_t pType, const QString& pFormat = QString(),
                            const QString& pCaption = QString()) {
  auto def = std::make_shared<CParamDef>();
  def->SetID(pID);
  def->SetDataType(pType);
  def->SetFormat(pFormat);
  def->SetCaption(pCaption);
  return def;
}
