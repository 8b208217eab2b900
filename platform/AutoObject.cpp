/*
 * Keeps a table of callable members keyed by lower-cased name, created on the first definition.
 * Call, Get and Let each become one Dispatch call with their kind, and throw KvError
 * MemberNotFound when Dispatch answers false. A subclass that overrides Dispatch sees every call.
 * RequireArgs and ArgAt guard argument reads with WrongArgCount.
 */
#include "AutoObject.h"

#include "PlatformErrors.h"

CAutoObject::~CAutoObject() = default;

void CAutoObject::DefineMethod(const QString& pName, MethodFn pFn) {
  if (!mMembers) mMembers = std::make_unique<QHash<QString, Member>>();
  (*mMembers)[pName.toLower()].Method = std::move(pFn);
}

void CAutoObject::DefineProperty(const QString& pName, GetFn pGet, LetFn pLet) {
  if (!mMembers) mMembers = std::make_unique<QHash<QString, Member>>();
  // A name defined as both method and property shares this one entry. Both parts are set even when
  // pLet is null, so an earlier setter is removed and the property becomes read-only.
  Member& member = (*mMembers)[pName.toLower()];
  member.Getter = std::move(pGet);
  member.Setter = std::move(pLet);
}

bool CAutoObject::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  if (!mMembers) return false;
  auto it = mMembers->find(pName.toLower());
  if (it == mMembers->end()) return false;
  const Member& member = it.value();
  switch (pKind) {
    case CallKind::Method:
      // A Method call falls back to the getter, and a Get falls back to the method, so either kind
      // of member answers both; only Let needs a setter of its own.
      if (member.Method) {
        pResult = member.Method(pArgs);
        return true;
      }
      if (member.Getter) {
        pResult = member.Getter(pArgs);
        return true;
      }
      return false;
    case CallKind::Get:
      if (member.Getter) {
        pResult = member.Getter(pArgs);
        return true;
      }
      if (member.Method) {
        pResult = member.Method(pArgs);
        return true;
      }
      return false;
    case CallKind::Let:
      if (!member.Setter) return false;
      // pValue is non-null here, since only Let passes CallKind::Let, and it passes its value's
      // address.
      member.Setter(pArgs, *pValue);
      return true;
  }
  return false;
}

Variant CAutoObject::Call(const QString& pName, Args& pArgs) {
  Variant result;
  if (!Dispatch(pName, CallKind::Method, pArgs, nullptr, result)) throw KvError(PlatformError::MemberNotFound);
  return result;
}

Variant CAutoObject::Get(const QString& pName, Args pArgs) {
  Variant result;
  if (!Dispatch(pName, CallKind::Get, pArgs, nullptr, result)) throw KvError(PlatformError::MemberNotFound);
  return result;
}

void CAutoObject::Let(const QString& pName, const Variant& pValue, Args pArgs) {
  Variant unused;
  if (!Dispatch(pName, CallKind::Let, pArgs, &pValue, unused)) throw KvError(PlatformError::MemberNotFound);
}

bool CAutoObject::HasMember(const QString& pName) const {
  return mMembers && mMembers->contains(pName.toLower());
}

void RequireArgs(const Args& pArgs, size_t pCount) {
  // For example, pCount 2 with one argument throws WrongArgCount; extra arguments are allowed.
  if (pArgs.size() < pCount) throw KvError(PlatformError::WrongArgCount);
}

const Variant& ArgAt(const Args& pArgs, size_t pIndex) {
  if (pIndex >= pArgs.size()) throw KvError(PlatformError::WrongArgCount);
  return pArgs[pIndex];
}
