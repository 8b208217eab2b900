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

// An online result definition: a graph with a title showing what a
// selector selects. The graph axes object it was made with is kept for the
// session only; a saved definition keeps title, selector and options.
class KVBASE_EXPORT COnlineGraph : public CRecord {
 public:
  COnlineGraph();
  QString ClassID() const override { return QStringLiteral("COnlineGraph"); }
  QString Title() const { return mTitle; }
  void SetTitle(const QString& pTitle) { mTitle = pTitle; }
  std::shared_ptr<CResultSelector> Selector() const { return mSelector; }
  void SetSelector(const std::shared_ptr<CResultSelector>& pSelector);
  Variant Axes() const { return mAxes; }
  void SetAxes(const Variant& pAxes) { mAxes = pAxes; }
  QString Options() const { return mOptions; }
  void SetOptions(const QString& pOptions) { mOptions = pOptions; }

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  QString mTitle;
  std::shared_ptr<CResultSelector> mSelector;
  Variant mAxes;
  QString mOptions;
};
