#pragma once
#include <cstdint>
#include <vector>
#include <QPointer>
#include <QString>

#include "kvbase/CResultDef.h"

class CMethAcquis;
class KVEntry;

// The tie between the entries of a setup page and the parameters of the
// acquisition method: each entry is bound once to a parameter identifier
// and a caption; then one call writes every bound entry into a method, one
// puts a method back into the entries and one validates them all. It also
// keeps the module's result definitions, which go into the method with the
// entries.
//
// A choice list (control type 5) is stored in the wording its list had when
// it was bound, the design's, matched by position with what the list shows
// now: a method does not depend on the language the page is shown in.
//
// Each module control owns one: two controls of one library in a process
// never share or release each other's table.
class CMethodEntries {
 public:
  CMethodEntries() = default;
  CMethodEntries(const CMethodEntries&) = delete;
  CMethodEntries& operator=(const CMethodEntries&) = delete;

  // Registers the messages, makes a new empty result-definition list and
  // empties the table.
  void InitMethodEntries();
  // Empties the table and lets go of the result-definition list; from then
  // on AddResultDef and EntriesToMethod fail with 424 and ResultDefs is
  // nullptr, the rest work on the empty table.
  void ReleaseMethodEntries();

  // Appends pDef (the object itself) with its flag and, when pFormat is not
  // empty, that format. Raises its failure.
  void AddResultDef(const CResultDefRef& pDef, const QString& pFormat, int32_t pFlag);
  // Binds pEntry: a non-empty pID becomes its ID first. An entry left
  // without an ID gives EmptyID, an ID that is bound already (any letter
  // case) DupID; the entry is then not in the table (but keeps the ID it
  // was given). 0 when bound.
  int32_t BindEntry(KVEntry* pEntry, const QString& pID, const QString& pCaption);
  // Writes the result definitions (the module's objects) and every bound
  // entry into pMethod: a missing parameter is appended with the entry's
  // definition, an existing one keeps its place and definition; the value,
  // the caption and a choice list's range (the design list) change. The
  // first failure ends it and is returned; what came before stays written.
  int32_t EntriesToMethod(CMethAcquis& pMethod);
  // Puts every parameter that has a bound entry into that entry; the others
  // are left alone. A failure skips that parameter only; the last failure
  // is returned.
  int32_t MethodToEntries(const CMethAcquis& pMethod);
  // Asks every bound entry whether it is valid, all of them; InvalidEntry's
  // number when any is not, else 0. Raises nothing. pRefused, when given,
  // receives the first entry that is not valid (nullptr when every entry
  // is, or when the first refused one is gone).
  int32_t ValidateEntries(KVEntry** pRefused = nullptr);
  CResultDefListRef ResultDefs() const { return mResultDefs; }
  // The first record (from 1) whose entry's ID equals pID in any letter
  // case; -1 when there is none.
  int32_t FindEntry(const QString& pID) const;

  int32_t EntryCount() const { return static_cast<int32_t>(mRecords.size()); }
  KVEntry* Entry(int32_t pIndex) const;
  QString DesignList(int32_t pIndex) const;
  QString Caption(int32_t pIndex) const;

  static int32_t DupIDError();
  static int32_t EmptyIDError();
  static int32_t InvalidEntryError();

 private:
  struct SRecord {
    QPointer<KVEntry> Entry;
    QString DesignList;  // "" unless the entry is a choice list
    QString Caption;
  };
  const SRecord& Record(int32_t pIndex) const;
  // The entry of a record; 424 when it is gone.
  static KVEntry& EntryOf(const SRecord& pRecord);

  std::vector<SRecord> mRecords;
  CResultDefListRef mResultDefs;
};
