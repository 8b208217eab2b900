#pragma once
#include <QList>
#include <QStringList>

#include "CRecord.h"
#include "KvBaseExport.h"

// The installed modules: one row per module control (rows from 1) and the
// products the modules belong to. A module's language resource is named
// after its product.
class KVBASE_EXPORT CModuleInfo : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CModuleInfo"); }

  // The record name in the store ("ModuleInfo" unless set otherwise).
  QString Name() const { return mName; }
  void SetName(const QString& pName) { mName = pName; }

  int32_t ModuleCount() const { return static_cast<int32_t>(mModules.size()); }
  // pType is "ModAcq", "ModCalc", "ModPresent" or "Control"; pProduct the
  // product row as text ("1"). Returns the new row.
  int32_t AddModule(const QString& pID, const QString& pType, const QString& pProgID, const QString& pCaption,
                    bool pSelectable, const QString& pResource, const QString& pProduct);
  void RemoveModule(int32_t pIndex);
  // Fields of row pIndex; an index outside 1..ModuleCount raises 9.
  QString ModuleID(int32_t pIndex) const;
  QString ModuleType(int32_t pIndex) const;
  QString ModuleProgID(int32_t pIndex) const;
  QString ModuleCaption(int32_t pIndex) const;
  bool ModuleSelectable(int32_t pIndex) const;
  QString ModuleResource(int32_t pIndex) const;
  QString ModuleProduct(int32_t pIndex) const;
  // The row of the module with this id and type (both compared without
  // regard to case), -1 when there is none.
  int32_t ModuleIndex(const QString& pID, const QString& pType) const;

  int32_t ProductCount() const { return static_cast<int32_t>(mProducts.size()); }
  int32_t AddProduct(const QString& pName);
  QString ProductName(int32_t pIndex) const;

  void Clear();

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return mName; }
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  struct Module {
    QString ID;
    QString Type;
    QString ProgID;
    QString Caption;
    bool Selectable = true;
    QString Resource;
    QString Product;
  };
  const Module& Row(int32_t pIndex) const;

  QString mName = QStringLiteral("ModuleInfo");
  QList<Module> mModules;
  QStringList mProducts;
};
