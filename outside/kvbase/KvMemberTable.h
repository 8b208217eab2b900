#pragma once
#include <QHash>
#include <QString>

#include "CErrorService.h"
#include "KvBaseExport.h"
#include "platform/AutoObject.h"

// The members a class answers by name (late-bound callers: the host, the
// event log, the calculator hand-off). One static table per class, built on
// first use, so an object pays nothing for being callable by name.
//
// The members are plain functions (lambdas without captures), kept in one
// table type whatever the class: a table of std::function per class made
// the compiler build a hash table and a wrapper per member for every class,
// a large part of the base library's build.
class KVBASE_EXPORT CMemberTableBase {
 protected:
  using AnyFn = void (*)();
  void AddGet(const char* pName, AnyFn pFn);
  void AddLet(const char* pName, AnyFn pFn);
  // The member for that kind of call; nullptr when the table lacks it.
  AnyFn Find(const QString& pName, CAutoObject::CallKind pKind) const;

 private:
  QHash<QString, AnyFn> mGet;
  QHash<QString, AnyFn> mLet;
};

template <class T> class CMemberTable : public CMemberTableBase {
 public:
  using GetFn = Variant (*)(T&, Args&);
  using LetFn = void (*)(T&, Args&, const Variant&);

  // Each member goes in as AnyFn and comes out as the type it went in with,
  // which is the only use of a converted function pointer the language
  // allows.
  CMemberTable& Get(const char* pName, GetFn pFn) {
    AddGet(pName, reinterpret_cast<AnyFn>(pFn));
    return *this;
  }
  CMemberTable& Let(const char* pName, LetFn pFn) {
    AddLet(pName, reinterpret_cast<AnyFn>(pFn));
    return *this;
  }
  // True when the table knows the name for this kind of call.
  bool Dispatch(T& pObject, const QString& pName, CAutoObject::CallKind pKind, Args& pArgs, const Variant* pValue,
                Variant& pResult) const {
    const AnyFn fn = Find(pName, pKind);
    if (!fn) return false;
    if (pKind == CAutoObject::CallKind::Let)
      reinterpret_cast<LetFn>(fn)(pObject, pArgs, *pValue);
    else
      pResult = reinterpret_cast<GetFn>(fn)(pObject, pArgs);
    return true;
  }
};

// Argument helpers of member tables.
inline Variant KvObjectArg(const std::shared_ptr<CAutoObject>& pObject) { return Variant(Variant::ObjectRef(pObject)); }
inline int32_t KvLongArg(const Args& pArgs, size_t pIndex) { return ArgAt(pArgs, pIndex).ToLong(); }
inline QString KvTextArg(const Args& pArgs, size_t pIndex) { return ArgAt(pArgs, pIndex).ToString(); }
// An optional argument; Empty when the caller left it out.
inline Variant KvOptionalArg(const Args& pArgs, size_t pIndex) {
  return pIndex < pArgs.size() ? pArgs[pIndex] : Variant();
}
// An object argument of class T that must be there: Nothing or another
// class fails with "Object required" (424).
template <class T> T& KvInObjectArg(const Args& pArgs, size_t pIndex) {
  const std::shared_ptr<T> object = ArgAt(pArgs, pIndex).template ToObjectAs<T>();
  if (!object) CErrorService::Check(PlatformError::ObjectRequired);
  return *object;
}
// A by-reference object argument of class T: the object the caller passed,
// filled in place, or (for Empty or Nothing) a new one written back into
// the argument. Another kind of value is a type mismatch (13).
template <class T> T& KvOutObjectArg(Args& pArgs, size_t pIndex) {
  RequireArgs(pArgs, pIndex + 1);
  Variant& arg = pArgs[pIndex];
  std::shared_ptr<T> object;
  if (!arg.IsEmpty()) {
    if (const Variant::ObjectRef given = arg.ToObject()) {
      object = std::dynamic_pointer_cast<T>(given);
      if (!object) CErrorService::Check(PlatformError::TypeMismatch);
    }
  }
  if (!object) {
    object = std::make_shared<T>();
    arg = Variant(Variant::ObjectRef(object));
  }
  return *object;
}
