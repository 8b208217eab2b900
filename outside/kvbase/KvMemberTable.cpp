/*
 * Keeps member names lowercased in separate Get and Let tables, so lookups ignore case; an unknown
 * name answers nullptr.
 */
#include "KvMemberTable.h"

void CMemberTableBase::AddGet(const char* pName, AnyFn pFn) { mGet.insert(QString::fromLatin1(pName).toLower(), pFn); }

void CMemberTableBase::AddLet(const char* pName, AnyFn pFn) { mLet.insert(QString::fromLatin1(pName).toLower(), pFn); }

CMemberTableBase::AnyFn CMemberTableBase::Find(const QString& pName, CAutoObject::CallKind pKind) const {
  const QHash<QString, AnyFn>& table = pKind == CAutoObject::CallKind::Let ? mLet : mGet;
  return table.value(pName.toLower(), nullptr);
}
