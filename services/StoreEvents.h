#pragma once
#include <cstdint>
#include <functional>
#include <QString>
#include <QStringList>

class CDBProxy;
class CEventEntry;

// Reads the event log of a record store for the events tool: the logs of
// the table "Events", one for each period (Events_yyyy-mm.evt), each read
// whole through the record file reader, and their events in the order
// they were recorded. No program of the suite shows them.
class CStoreEvents {
 public:
  // What to read: the events from pSince on (a serial date; 0 for all),
  // and of those the last pLast (0 for all).
  struct SQuery {
    double Since = 0;
    int64_t Last = 0;
  };

  // The most bytes a period's log is read up to: far more than the
  // busiest month writes (tens of thousands of events take a few
  // megabytes), and little enough to read into memory. A larger file is
  // named as a failure and not read.
  static constexpr qsizetype kMaxLogBytes = qsizetype(256) * 1024 * 1024;

  explicit CStoreEvents(const CDBProxy& pProxy) : mProxy(pProxy) {}

  // Hands each event the query asks for to pEach, oldest first. A log
  // that cannot be read (no access, damaged, too large) is passed over
  // and its failure ("<file>: <reason>", as the error text tells it)
  // added to pFailures; a store without events hands over nothing.
  void Read(const SQuery& pQuery, const std::function<void(const CEventEntry&)>& pEach, QStringList& pFailures) const;

  // The line the tool prints for an event, its fields separated by TABs:
  // time ("yyyy-mm-dd hh:nn:ss"), user, program and text. Any member may
  // have written the log: a control or format character in a field (a
  // TAB, a line break, a terminal's escape, a right-to-left override) is
  // shown as \xNN or \uNNNN, so that an event can neither pass for
  // another nor change the terminal it is shown on.
  static QString Line(const CEventEntry& pEvent);

 private:
  const CDBProxy& mProxy;
};
