#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>
#include <QString>
#include <QStringList>

#include "kvbase/CFirstTurns.h"

class CMethAcquis;
class KVEntry;
class KVSpread;

// Shared routines of the sample preparation library: its messages and the
// entry fields that the samplers keep in the method's accessory parameters.
class SamplePrepFct {
 public:
  // The library's messages, in the order they are registered.
  enum class Msg {
    Stop, GraceStop, InstOffline, InvSmplEntry, InvDupSmplID, ColReq, DelMeas, InvSmplInfo, InfoNotReturned,
    NoFreePos, SetAside
  };

  // Registers the messages (again: the error service then finds them) and
  // keeps their handles.
  static void RegisterSamplePrepErrors();
  // The number of a message; registers the messages on first use.
  static int32_t ErrNumber(Msg pMsg);

  // The number of what pDo raises, 0 when it runs through: for the steps
  // that fail on their own without ending what they belong to.
  static int32_t Trapped(const std::function<void()>& pDo);

  // Tells the user of a record that left the sample information file at
  // pPath and could not go back to it, in the error panel and the event
  // log: the record's line pRecord, and why (pError; 0 when the file had
  // no place for it). The record is then in no item, list or file; only a
  // journal keeps it.
  static void ReportNotReturned(const QString& pRecord, const QString& pPath, int32_t pError);
  // Tells the user of a failure that no command answers for (the module
  // meets it as it goes), in the error panel and the event log.
  static void ReportFailure(const QString& pText);
  // Names files that lay beside the sample-information file under a
  // journal's name and were set aside, in the error panel and the event
  // log: pFiles, where each went. pUnreadable: journals of held records,
  // a program's by their names and owner files, whose text could not be
  // read (their owner files with them); else files no program wrote.
  static void ReportSetAside(const QStringList& pFiles, bool pUnreadable);
  // What they are, as a failure's context names them ("files no program
  // wrote: <files>").
  static QString SetAsideContext(const QStringList& pFiles, bool pUnreadable);
  // Names such files that stay beside the file as they could not be moved
  // into the folder pFolder: pFailures, each "<file>, <file>: <reason>".
  // Each is named once a program, though every look tries again.
  static void ReportNotSetAside(const QString& pFolder, const QStringList& pFailures);
  // Names a journal of held records beside the file whose owner file is
  // gone, with the records it holds (pRecords, their lines): pEnded, its
  // program has ended and they go back into the file; else its program may
  // still hold them, and they stay in it. Each journal is named so once a
  // program, though every look finds it.
  static void ReportOwnerless(const QString& pJournal, const QStringList& pRecords, bool pEnded);

  // A refused value as a message's context names it: the column's caption
  // and the text as it stood ('Dilution: "-3"').
  static QString RefusedValue(const QString& pCaption, const QString& pText);

  // Positions are holder ids, which compare without regard to case: two
  // positions that compare equal so have the same key, for lookups by
  // position.
  static QString PositionKey(const QString& pPos);
  // A position as a hash key that compares as its PositionKey does, without
  // making that key for the usual position (ASCII characters only), which is
  // compared and hashed as its lower case in place. The position must
  // outlive it.
  class CPositionRef {
   public:
    explicit CPositionRef(const QString& pPos);
    bool operator==(const CPositionRef& pOther) const;
    friend size_t qHash(const CPositionRef& pRef, size_t pSeed = 0) { return pRef.Hash(pSeed); }

   private:
    QStringView Text() const { return mKey.isNull() ? QStringView(*mPos) : QStringView(mKey); }
    size_t Hash(size_t pSeed) const;
    const QString* mPos;
    // The key of a position with other characters; null otherwise.
    QString mKey;
  };

  // Whether two rows of the grid hold equal values in column pCol,
  // compared as values (letter case counts; two empty cells are equal).
  static bool HasDuplicateInColumn(const KVSpread& pGrid, int pCol);
  // Every row that repeats the value of an earlier row in column pCol, as
  // (the first row with the value, the repeating row), in row order; the
  // same comparison.
  static std::vector<std::pair<int, int>> DuplicatesInColumn(const KVSpread& pGrid, int pCol);

  // Sets the entry from the method's accessory parameter pKey; a method
  // without the key leaves the entry as it is. With pAsIndex the stored
  // value is the 1-based position of the item in the entry's choice list,
  // so a choice loads the same whatever language the list is shown in.
  static void LoadEntryFromMethod(const CMethAcquis& pMethod, const QString& pKey, KVEntry& pEntry, bool pAsIndex);
  // Names the entry pKey and stores its value (its position in the choice
  // list with pAsIndex) with its definition as the accessory parameter
  // pKey. A parameter of that key already in the method is replaced, so a
  // method collected again keeps one value per key: the one that loads.
  static void StoreEntryToMethod(CMethAcquis& pMethod, const QString& pKey, KVEntry& pEntry, bool pAsIndex);
  // Sets the accessory parameter pKey of data type 4 (text) to pText,
  // replacing one already there.
  static void StoreTextToMethod(CMethAcquis& pMethod, const QString& pKey, const QString& pText);
};
