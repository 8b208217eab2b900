#pragma once
#include "CRecord.h"

// Which results an online display shows: a filter text, the source
// ("Acq"), the kind of item ("Any" or "Sample") and the items, identifiers
// joined by ";" (for example "Time;Int": the axis and the result).
class KVBASE_EXPORT CResultSelector : public CRecord {
 public:
  CResultSelector() = default;
  CResultSelector(const QString& pFilter, const QString& pSource, const QString& pKind, const QString& pItems)
      : mFilter(pFilter), mSource(pSource), mKind(pKind), mItems(pItems) {}
  QString ClassID() const override { return QStringLiteral("CResultSelector"); }
  QString Filter() const { return mFilter; }
  QString Source() const { return mSource; }
  QString Kind() const { return mKind; }
  QString Items() const { return mItems; }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mFilter;
  QString mSource;
  QString mKind;
  QString mItems;
};

// What every online result definition has: a title, the selector of what
// it shows, and an options text.
class KVBASE_EXPORT COnlineResult : public CRecord {
 public:
  COnlineResult();
  QString Title() const { return mTitle; }
  void SetTitle(const QString& pTitle) { mTitle = pTitle; }
  std::shared_ptr<CResultSelector> Selector() const { return mSelector; }
  void SetSelector(const std::shared_ptr<CResultSelector>& pSelector);
  QString Options() const { return mOptions; }
  void SetOptions(const QString& pOptions) { mOptions = pOptions; }

 protected:
  // Title and selector open the block, the options close it; a derived
  // definition writes its own items in between.
  void WriteHead(CDataBuffer& pBuffer) const;
  void ReadHead(CDataBuffer& pBuffer, QString& pTitle, std::shared_ptr<CResultSelector>& pSelector) const;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

  QString mTitle;
  std::shared_ptr<CResultSelector> mSelector;
  QString mOptions;
};

// An online result definition: a graph with a title showing what a
// selector selects. The graph axes object it was made with is kept for the
// session only; a saved definition keeps title, selector and options.
class KVBASE_EXPORT COnlineGraph : public COnlineResult {
 public:
  QString ClassID() const override { return QStringLiteral("COnlineGraph"); }
  Variant Axes() const { return mAxes; }
  void SetAxes(const Variant& pAxes) { mAxes = pAxes; }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  Variant mAxes;
};

class CGenericList;

// An online result definition shown as a table: the layout is a table
// without rows whose columns carry the definitions of what is shown.
class KVBASE_EXPORT COnlineTable : public COnlineResult {
 public:
  COnlineTable();
  QString ClassID() const override { return QStringLiteral("COnlineTable"); }
  std::shared_ptr<CGenericList> Layout() const { return mLayout; }
  void SetLayout(const std::shared_ptr<CGenericList>& pLayout);

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  std::shared_ptr<CGenericList> mLayout;
};
