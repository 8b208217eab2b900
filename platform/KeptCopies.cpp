#include "KeptCopies.h"

#include <cstring>

namespace {
// The time in a kept name, as the form of its characters: each '9' a
// digit, every other character itself.
constexpr char kTimeForm[] = "(99.99.99_99.99.9999)";
constexpr char kTimeFormat[] = "(hh.mm.ss_dd.MM.yyyy)";

// The dot before a name's extension: none for a name without one, or
// one that only begins with a dot.
qsizetype ExtensionDot(const QString& pName) {
  const qsizetype dot = pName.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? dot : -1;
}
}  // namespace

QString KeptCopies::Name(const QString& pPath, const QDateTime& pTime, int pCounter) {
  const qsizetype slash = pPath.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = ExtensionDot(pPath.mid(slash + 1));
  const qsizetype end = dot < 0 ? pPath.size() : slash + 1 + dot;
  return pPath.left(end) + pTime.toString(QLatin1String(kTimeFormat)) +
         (pCounter > 1 ? QLatin1Char('_') + QString::number(pCounter) : QString()) + pPath.mid(end);
}

bool KeptCopies::Of(const QByteArray& pOwn, const char* pName) {
  const qsizetype dot = pOwn.lastIndexOf('.') > 0 ? pOwn.lastIndexOf('.') : pOwn.size();
  const QByteArray name = QByteArray::fromRawData(pName, static_cast<qsizetype>(std::strlen(pName)));
  const qsizetype form = qsizetype(sizeof kTimeForm - 1);
  const qsizetype extension = pOwn.size() - dot;
  if (name.size() < dot + form + extension || !name.startsWith(pOwn.left(dot)) || !name.endsWith(pOwn.mid(dot)))
    return false;
  for (qsizetype i = 0; i < form; ++i) {
    const char at = name[dot + i];
    if (kTimeForm[i] == '9' ? at < '0' || at > '9' : at != kTimeForm[i]) return false;
  }
  // The counter: none, or "_2" to "_999".
  const QByteArray counter = name.mid(dot + form, name.size() - dot - form - extension);
  if (counter.isEmpty()) return true;
  if (counter.size() < 2 || counter.size() > 4 || counter[0] != '_' || counter[1] == '0') return false;
  int number = 0;
  for (qsizetype i = 1; i < counter.size(); ++i) {
    if (counter[i] < '0' || counter[i] > '9') return false;
    number = number * 10 + (counter[i] - '0');
  }
  return number >= 2 && number <= kPerSecond;
}
