/*
 * Holds a form's texts: named sections, each with entries for a control and an optional index,
 * each entry with named property texts. Section, control and property names compare without regard
 * to case, indexes after trimming, so adding a name already present reuses it. The resource reads
 * and writes "[section]" and "control(index).property=text" lines with escaped texts, and saves to
 * a data buffer list by list, each list behind its count.
 */
#include "CGuiResource.h"

#include <QStringList>

#include "CDataBuffer.h"
#include "CErrorService.h"

KV_REGISTER_RECORD(CGuiResource)

namespace {
bool SameName(const QString& pA, const QString& pB) { return pA.compare(pB, Qt::CaseInsensitive) == 0; }

[[noreturn]] void RaiseOutOfRange() {
  CErrorService::Check(PlatformError::SubscriptOutOfRange);
  // The throw keeps the [[noreturn]] promise should CErrorService::Check return.
  throw KvError(PlatformError::SubscriptOutOfRange);
}

QString Escape(const QString& pText) {
  QString out;
  for (QChar c : pText) {
    // The backslash is doubled first so that Unescape can tell an escaped line break from a typed
    // backslash and "n": a real line break gives "\n", a typed "\n" gives "\\n".
    if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
    else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
    else if (c == QLatin1Char('\r')) out += QLatin1String("\\r");
    else if (c == QLatin1Char('\t')) out += QLatin1String("\\t");
    else out += c;
  }
  return out;
}

QString Unescape(const QString& pText) {
  QString out;
  for (qsizetype i = 0; i < pText.size(); ++i) {
    QChar c = pText.at(i);
    // A lone backslash at the end is kept as it is; an unknown escape such as "\x" gives the
    // character after the backslash.
    if (c == QLatin1Char('\\') && i + 1 < pText.size()) {
      QChar next = pText.at(++i);
      if (next == QLatin1Char('n')) out += QLatin1Char('\n');
      else if (next == QLatin1Char('r')) out += QLatin1Char('\r');
      else if (next == QLatin1Char('t')) out += QLatin1Char('\t');
      else out += next;
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

CGuiEntry::CGuiEntry(const QString& pControlName, const QString& pIndex)
    : mControlName(pControlName), mIndex(pIndex) {}

const CGuiEntry::Property& CGuiEntry::At(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > PropertyCount()) RaiseOutOfRange();
  return mProperties[static_cast<size_t>(pIndex - 1)];
}

QString CGuiEntry::PropertyName(int32_t pIndex) const { return At(pIndex).Name; }
QString CGuiEntry::PropertyText(int32_t pIndex) const { return At(pIndex).Text; }

void CGuiEntry::SetPropertyText(const QString& pName, const QString& pText) {
  for (Property& property : mProperties) {
    // A match keeps the stored name, its case and its position; only the text changes.
    if (SameName(property.Name, pName)) {
      property.Text = pText;
      return;
    }
  }
  mProperties.push_back(Property{pName, pText});
}

const CGuiEntry& CGuiSection::Item(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > Count()) RaiseOutOfRange();
  return mEntries[static_cast<size_t>(pIndex - 1)];
}

const CGuiEntry* CGuiSection::Entry(const QString& pControlName, const QString& pIndex) const {
  for (const CGuiEntry& entry : mEntries) {
    // The index must match exactly after trimming, case included; the control name need not.
    if (SameName(entry.ControlName(), pControlName) && entry.Index().trimmed() == pIndex.trimmed()) return &entry;
  }
  return nullptr;
}

CGuiEntry& CGuiSection::AddEntry(const QString& pControlName, const QString& pIndex) {
  for (CGuiEntry& entry : mEntries) {
    // An existing entry is returned, so repeated lines for one control and index fill one entry. A
    // returned reference lasts only until an AddEntry on the same section appends.
    if (SameName(entry.ControlName(), pControlName) && entry.Index().trimmed() == pIndex.trimmed()) return entry;
  }
  mEntries.emplace_back(pControlName, pIndex);
  return mEntries.back();
}

const CGuiSection& CGuiResource::Item(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > Count()) RaiseOutOfRange();
  return mSections[static_cast<size_t>(pIndex - 1)];
}

int32_t CGuiResource::IndexOf(const QString& pSection) const {
  for (size_t i = 0; i < mSections.size(); ++i) {
    if (SameName(mSections[i].Name(), pSection)) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

int32_t CGuiResource::Add(const CGuiSection& pSection) {
  int32_t index = IndexOf(pSection.Name());
  // A section of the same name is replaced whole, at its place; only a new name is appended.
  if (index > 0) {
    mSections[static_cast<size_t>(index - 1)] = pSection;
    return index;
  }
  mSections.push_back(pSection);
  return Count();
}

CGuiSection& CGuiResource::AddSection(const QString& pName) {
  int32_t index = IndexOf(pName);
  if (index < 0) {
    mSections.emplace_back(pName);
    return mSections.back();
  }
  return mSections[static_cast<size_t>(index - 1)];
}

void CGuiResource::LoadFromText(const QString& pText) {
  CGuiResource read;
  CGuiSection* section = nullptr;
  // Split only at LF; trimming each line below removes the CR of a CR LF ending.
  const QStringList lines = pText.split(QLatin1Char('\n'));
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    // Blank lines and lines starting with ";" are skipped.
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      // The pointer is into the temporary resource and is taken again at every section line.
      section = &read.AddSection(line.mid(1, line.size() - 2).trimmed());
      continue;
    }
    // control[(index)].property=text
    qsizetype eq = line.indexOf(QLatin1Char('='));
    QString target = eq < 0 ? QString() : line.left(eq).trimmed();
    qsizetype dot = target.lastIndexOf(QLatin1Char('.'));
    // A line needs an open section, an "=" and a dot that is neither the first nor the last
    // character of the part before "=". In "btnOk.Caption=OK" the dot is at 5; the last dot is
    // taken, so a control name may hold dots.
    if (!section || eq < 0 || dot <= 0 || dot == target.size() - 1) CErrorService::Check(PlatformError::TypeMismatch);
    QString control = target.left(dot).trimmed();
    QString index;
    if (control.endsWith(QLatin1Char(')')) && control.contains(QLatin1Char('('))) {
      qsizetype open = control.lastIndexOf(QLatin1Char('('));
      // For "grid(2)" the "(" is at 4, so one character from 5 gives the index "2" and the control
      // "grid".
      index = control.mid(open + 1, control.size() - open - 2).trimmed();
      control = control.left(open).trimmed();
    }
    // The text after "=" is not trimmed again: spaces right after "=" stay, trailing ones went
    // with the line's trim.
    section->AddEntry(control, index).SetPropertyText(target.mid(dot + 1).trimmed(), Unescape(line.mid(eq + 1)));
  }
  // Sections merge only after the whole text was parsed, each replacing any section of its name.
  for (const CGuiSection& s : read.mSections) Add(s);
}

QString CGuiResource::ToText() const {
  QString out;
  for (const CGuiSection& section : mSections) {
    // Lines end in CR LF; the index appears in parentheses only when not empty.
    out += QLatin1Char('[') + section.Name() + QLatin1String("]\r\n");
    for (int32_t e = 1; e <= section.Count(); ++e) {
      const CGuiEntry& entry = section.Item(e);
      QString control = entry.ControlName();
      if (!entry.Index().isEmpty()) control += QLatin1Char('(') + entry.Index() + QLatin1Char(')');
      for (int32_t p = 1; p <= entry.PropertyCount(); ++p)
        out += control + QLatin1Char('.') + entry.PropertyName(p) + QLatin1Char('=') + Escape(entry.PropertyText(p)) +
               QLatin1String("\r\n");
    }
  }
  return out;
}

// Sections, each with its entries, each with its properties; every list
// preceded by its count.
void CGuiResource::WriteItems(CDataBuffer& pBuffer) const {
  pBuffer.WriteLong(Count());
  for (const CGuiSection& section : mSections) {
    pBuffer.WriteString(section.Name());
    pBuffer.WriteLong(section.Count());
    for (int32_t e = 1; e <= section.Count(); ++e) {
      const CGuiEntry& entry = section.Item(e);
      pBuffer.WriteString(entry.ControlName());
      pBuffer.WriteString(entry.Index());
      pBuffer.WriteLong(entry.PropertyCount());
      for (int32_t p = 1; p <= entry.PropertyCount(); ++p) {
        pBuffer.WriteString(entry.PropertyName(p));
        pBuffer.WriteString(entry.PropertyText(p));
      }
    }
  }
}

void CGuiResource::ReadItems(CDataBuffer& pBuffer, int32_t pVersion) {
  Q_UNUSED(pVersion);
  std::vector<CGuiSection> sections;
  // The smallest item of each list, so a damaged count fails before
  // anything is allocated for it: an empty name and a count; two empty
  // texts and a count; two empty texts.
  const int32_t sectionCount = pBuffer.ReadCount(8);
  for (int32_t s = 0; s < sectionCount; ++s) {
    CGuiSection section(pBuffer.ReadString());
    const int32_t entryCount = pBuffer.ReadCount(12);
    for (int32_t e = 0; e < entryCount; ++e) {
      QString control = pBuffer.ReadString();
      QString index = pBuffer.ReadString();
      // Entries read twice for one control and index merge into one, as do repeated property names
      // below.
      CGuiEntry& entry = section.AddEntry(control, index);
      const int32_t propertyCount = pBuffer.ReadCount(8);
      for (int32_t p = 0; p < propertyCount; ++p) {
        QString name = pBuffer.ReadString();
        entry.SetPropertyText(name, pBuffer.ReadString());
      }
    }
    sections.push_back(std::move(section));
  }
  // Assigned only once every list was read, so a read that fails part way leaves the sections as
  // they were.
  mSections = std::move(sections);
}
