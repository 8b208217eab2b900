#pragma once
#include <cstdint>
#include <vector>
#include <QString>

#include "CRecord.h"
#include "KvBaseExport.h"

// The window texts of a language resource.
//
// A table holds sections, one per form or control class, named after it
// ("frmMain", "UCTimeDrive"). A section holds one entry per child control,
// found by the control's name and its control-array index ("" for a control
// that is not in an array). An entry holds the properties to set, each a
// name ("Caption", "ToolTipText") and the translated text, in order.
//
// Indexes count from 1. Names compare without regard to case. Item, Entry
// and property indexes outside the range raise "Subscript out of range" (9).

class KVBASE_EXPORT CGuiEntry {
 public:
  CGuiEntry() = default;
  CGuiEntry(const QString& pControlName, const QString& pIndex);
  QString ControlName() const { return mControlName; }
  QString Index() const { return mIndex; }
  int32_t PropertyCount() const { return static_cast<int32_t>(mProperties.size()); }
  QString PropertyName(int32_t pIndex) const;
  QString PropertyText(int32_t pIndex) const;
  // Sets a property's text; a property named again keeps its place.
  void SetPropertyText(const QString& pName, const QString& pText);

 private:
  struct Property {
    QString Name;
    QString Text;
  };
  const Property& At(int32_t pIndex) const;
  QString mControlName;
  QString mIndex;
  std::vector<Property> mProperties;
};

class KVBASE_EXPORT CGuiSection {
 public:
  CGuiSection() = default;
  explicit CGuiSection(const QString& pName) : mName(pName) {}
  QString Name() const { return mName; }
  int32_t Count() const { return static_cast<int32_t>(mEntries.size()); }
  const CGuiEntry& Item(int32_t pIndex) const;
  // The entry of a control, nullptr when the section has none.
  const CGuiEntry* Entry(const QString& pControlName, const QString& pIndex) const;
  // The entry of a control, added at the end when the section has none.
  CGuiEntry& AddEntry(const QString& pControlName, const QString& pIndex = QString());

 private:
  QString mName;
  std::vector<CGuiEntry> mEntries;
};

// A record: language resources carry it in their data buffer after the
// message lists (LoadFromBuffer with the append flag reads on from there).
class KVBASE_EXPORT CGuiResource : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CGuiResource"); }
  int32_t Count() const { return static_cast<int32_t>(mSections.size()); }
  const CGuiSection& Item(int32_t pIndex) const;
  // Index of the section of that name, -1 when there is none.
  int32_t IndexOf(const QString& pSection) const;
  // Adds a copy of a section and returns its index. A section of the same
  // name is replaced in its place, so a language resource loaded again
  // leaves one section per control.
  int32_t Add(const CGuiSection& pSection);
  // The section of that name, added empty when there is none.
  CGuiSection& AddSection(const QString& pName);
  void Clear() { mSections.clear(); }

  // The text form in which language resources are written by hand:
  //   [UCTimeDrive]
  //   LblDuration.Caption=Dauer
  //   OptStep(2).Caption=1 mm
  // Blank lines and lines starting with ";" are skipped; "\n" and "\t" in a
  // text stand for a line break and a TAB, "\\" for a backslash. Sections
  // read are added as by Add. A line that is none of these raises "Type
  // mismatch" (13) and leaves the table as it was.
  void LoadFromText(const QString& pText);
  QString ToText() const;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;

 private:
  std::vector<CGuiSection> mSections;
};

using CGuiResourceRef = std::shared_ptr<CGuiResource>;
