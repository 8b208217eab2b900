/*
 * Text and flag lists built on TKvValueList. Each one gives its class ID and says how a single
 * item is written to a data buffer and read back from it.
 */
#pragma once
#include <QString>
#include <QStringList>

#include "KvValueList.h"

// A list of texts, 1-based.
class KVBASE_EXPORT CStringList : public TKvValueList<QString> {
 public:
  CStringList() = default;
  // The lines are added in order, so pLines[0] becomes item 1.
  explicit CStringList(const QStringList& pLines) {
    for (const QString& line : pLines) Add(line);
  }
  QString ClassID() const override { return QStringLiteral("CStringList"); }
  // Position of the first item equal to pText (case counts); -1 when absent.
  int32_t IndexOf(const QString& pText) const;
  // Copies the items in the same order into an ordinary 0-based QStringList.
  QStringList ToStringList() const { return QStringList(Items().begin(), Items().end()); }

 protected:
  // ReadOne must use the reader that matches this writer, or a saved list reads back wrongly.
  void WriteOne(CDataBuffer& pBuffer, const QString& pValue) const override { pBuffer.WriteString(pValue); }
  QString ReadOne(CDataBuffer& pBuffer) const override { return pBuffer.ReadString(); }
  int32_t MinItemBytes() const override { return 4; }
};

// A list of flags, 1-based.
class KVBASE_EXPORT CBoolList : public TKvValueList<bool> {
 public:
  QString ClassID() const override { return QStringLiteral("CBoolList"); }

 protected:
  void WriteOne(CDataBuffer& pBuffer, const bool& pValue) const override { pBuffer.WriteBool(pValue); }
  bool ReadOne(CDataBuffer& pBuffer) const override { return pBuffer.ReadBool(); }
  int32_t MinItemBytes() const override { return 1; }
};

using CStringListRef = std::shared_ptr<CStringList>;
using CBoolListRef = std::shared_ptr<CBoolList>;
