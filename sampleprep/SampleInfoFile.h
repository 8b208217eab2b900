#pragma once
#include <cstdint>
#include <functional>
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/SafeFile.h"

class CParamSet;
class CStringList;

// "SampleInfo.Txt": the sample-information file another program leaves in
// the record store's exchange folder for the file start mode. It holds
// sections, each a header line ("[Standards]" or "[Samples]", letter case
// free; the first one counts), a caption line with the column captions
// separated by TAB, and one record line per item, cells separated by TAB in
// caption order. Lines end in CR LF (CR or LF alone are read too) and are
// looked at without the blanks at both ends; headers, captions and "[EOF]"
// are compared without the blanks and TABs at both ends (a spreadsheet pads
// a short row with TABs). A line that is valid UTF-8 is read as UTF-8, any
// other in Windows-1252.
//
// The other program may still be writing the file when it is read, so what
// the file holds for a section is one of three things:
// - a record: the line after the caption line, whole (with its line end),
//   not empty and without "[";
// - none left: the section is closed without a record, by an empty line
//   (or one of blanks and TABs only, a spreadsheet's empty row) or a line
//   holding "[" (the next header, or "[EOF]", which ends the file's
//   content) after its caption line; or the file lacks the section (a file
//   of samples only has no standards);
// - none yet: the file is empty, or ends inside the section: after its
//   header or its caption line, or in a line without its line end where
//   the record, or the header itself, is still being written. Nothing is
//   changed in it; the writer is not done.
//
// Every item takes one record from the top of its section. The file is
// another program's input, which that program writes without a lock, so a
// record is taken whole or not at all:
// - the record's line goes and every other byte of the file stays as it
//   was, whatever its encoding; the rest is written back by replacing the
//   file at once (a temporary file renamed over it), so a crash leaves
//   either the old file, whose record is then taken again by the next item,
//   or the new one, and never a half-written file;
// - the file is rewritten or deleted only when it still holds what was
//   read, looked at once more after the new content has reached the disk
//   and right before the rename; one that changed meanwhile is read again;
// - the file is deleted when its last record was taken, or when the section
//   looked for is closed by "[EOF]" (a file without the section: when it
//   holds "[EOF]"); but never while a section still holds a record, so
//   taking the last standard never drops the samples that follow.
//
// The programs that take from the file share a lock beside it, held from
// the read to the replace by every take and give-back (HeldRecords.h), so
// that each record goes to one item only: a program that finds it held
// waits a moment and else answers "none yet" (a give-back fails). A take
// that finds the file changed at every look for a while (a writer
// appending faster than the take can replace the file) answers "none yet"
// too, and looks again later. A record that has left the file is kept on
// disk, in the taking program's journal beside the file, until a file on
// disk holds its item with points or it is back in the file; the first
// program that takes the lock after that program ended gives back what it
// still held, once, as a give-back does; one the file has no place for
// stays in the journal and is named to the user (in the error panel and
// the event log).
//
// Every failure names the file that failed and the system's reason in the
// error service's context ("<file>: <reason>"): the lock file, a journal,
// or the file itself.
//
// What a writer does so that no record it writes is lost or read half-way:
// - Safe in every case: write the records into a file of its own in the
//   exchange folder and give it the name "SampleInfo.Txt" only while no
//   file has it, by a rename that never replaces (renameat2 with
//   RENAME_NOREPLACE, or link(2) to the name and then unlink of its own);
//   while the name is taken, wait until the takes have deleted the file and
//   try again. A take only renames over or deletes a file that is there, so
//   it never meets such a writer.
// - Appending whole lines, each with its line end and each in one write to
//   the file opened for appending, is never read half-way, and a record
//   appended while a take goes on makes the take read the file again; but
//   a record that lands between a take's last look and its rename (a few
//   microseconds, milliseconds under load; the file system offers no
//   compare-and-rename) goes with the old file. A writer that must lose
//   nothing writes as above.
// - Never rewrite the file in place or rename a new one over it: a take
//   that overlaps either loses records or takes one twice.
namespace SampleInfoFile {
// The file's name in the exchange folder.
QString Path(const QString& pExchangeDir);

// Writes pLines, each followed by CR LF, in place of the file at pPath,
// whole or not at all. A symbolic link in its place is refused. 0 or the
// error number, with the path as the error service's context.
int32_t WriteTextLines(const QString& pPath, const CStringList& pLines);

// What the file held for the section looked for.
enum class ERecord { Taken, NoneLeft, NoneYet };

// Called once with the record's information when the record is read and
// fits, before it leaves the file: what it raises leaves the file as it
// was and is the answer of the take. Should another program take or
// replace that record meanwhile, the take fails with "Path/File access
// error" and leaves the file as that program left it. A take that answers
// "none yet" after it was called (the file kept changing) leaves the
// record in the file, and the next take calls it again, for the record it
// then finds.
using FAccept = std::function<void(const CParamSet& pInfo)>;

// A record as it left the file, with what it takes to put it back: its
// section's header, and the caption line and the record's line as the file
// held them (bytes in the file's own encoding, without their line ends);
// Text is the record's line as read, to name it to the user.
// Kept is the entry of this program's journal that keeps the record on
// disk meanwhile (0: none).
struct STakenRecord {
  QString Header;
  QByteArray Captions;
  QByteArray Line;
  QString Text;
  quint64 Kept = 0;
};

// Takes the next record of the section pHeader into pInfo. pInfo is
// emptied; when there is a record it becomes a copy of pTemplate whose
// items take the record's cells by caption (the items' definitions'
// captions, letter case free), each read in its item's data type in the
// stored form ("." decimal point; "" and "~" are a missing value); cells
// under other captions are skipped, items without a cell keep the
// template's value. The position is never taken from the file: where an
// item stands is the sampler's to say. pRecord tells what the file held.
//
// 0 or the error number. A cell that is no value of its item's data type,
// or one outside the item's range (a missing value where the range is "*"),
// fails with "Invalid value in the sample information file", the context
// naming the caption, the cell and the path; the record stays in the file.
// Other failures name the file that failed and why. pTaken
// (when given) learns the record taken, for ReturnRecord, which is kept in
// this program's journal, written before the record leaves the file, until
// ItemHolds or ReturnRecord.
int32_t ReadSampleInfoRecord(const QString& pPath, const QString& pHeader, const CParamSet& pTemplate,
                             CParamSet& pInfo, ERecord& pRecord, const FAccept& pAccept = FAccept(),
                             STakenRecord* pTaken = nullptr);

// Puts a record taken earlier back at the head of its section, as the line
// after the caption line, so that the next take gives it first; the rest
// of the file stays byte for byte, and the file is changed as a take
// changes it (replaced at once, only while it still holds what was read).
// A file that is gone is made anew with the section's header, its caption
// line and the record, never over a file another program gives the name
// meanwhile; the take of that record deletes it again. A file whose
// section is missing, or whose caption line is another, cannot place the
// record: it stays as it is, and pReturned is false. 0 or the error
// number (a file another program kept changing: 75), naming the file that
// failed and why. A record that went back leaves the journal; one that did
// not stays in it.
int32_t ReturnRecord(const QString& pPath, const STakenRecord& pRecord, bool& pReturned);

// A file on disk holds the record's item with points now: the journal
// keeps it no longer. 0 or the error number of a journal that could be
// neither replaced nor overwritten in place (HeldRecords.h), with the
// journal as the error context; the record is out of the journal in
// memory all the same, and the journal is written without it at the next
// change or the next ItemHolds.
int32_t ItemHolds(const QString& pPath, const STakenRecord& pRecord);

// A file that pInto names is about to be written and will then hold the
// items of pRecords with points: the journal notes it first, so that after
// a crash before ItemHolds the file tells whether the items are there; a
// record whose item the file then holds is not given back. 0 or the error
// number of a journal that could not be written.
int32_t ItemsGoInto(const QString& pPath, const QList<STakenRecord>& pRecords, const SafeFile::SPublished& pInto);

// Gives back what the programs that ended while they held records of the
// file at pPath still held, each record once, as the first of its section
// (what ReadSampleInfoRecord and ReturnRecord do first as well), under the
// file's lock; a program that holds the lock gives them back itself. 0 or
// the error number; files it set aside beside the file (HeldRecords.h)
// answer "Files beside the sample information file were set aside", the
// context naming what each was and where it went (a take or a give-back,
// whose answer is its record's, names them to the user itself).
int32_t GiveBackAbandoned(const QString& pPath);

// The steps of a change of the file under its lock, for tests that end a
// program at one of them: the file read, the journal written (the change
// to come noted), the file changed (the journal not yet told).
enum class EWork { Take, GiveBack, Recovery };
enum class EStep { Read, Kept, Changed };
using FStep = std::function<void(EWork pWork, EStep pStep)>;
// Installs pHook (empty: none) and gives back the one it replaces.
FStep SetStepHook(FStep pHook);
}  // namespace SampleInfoFile
