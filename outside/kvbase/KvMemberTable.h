#pragma once
#include <functional>
#include <QHash>
#include <QString>

#include "CErrorService.h"
#include "platform/AutoObject.h"

// The members a class answers by name (late-bound callers: the host, the
// event log, the calculator hand-off). One static table per class, built on
// first use, so an object pays nothing for being callable by name.
template <class T> class CMemberTable {
 public:
  using GetFn = std::function<Variant(T&, Args&)>;
  using LetFn = std::function<void(T&, Args&, const Variant&)>;

  CMemberTable& Get(const char* pName, GetFn pFn) {
    mGet.insert(QString::fromLatin1(pName).toLower(), std::move(pFn));
    return *this;
  }
  CMemberTable& Let(const char* pName, LetFn pFn) {
    mLet.insert(QString::fromLatin1(pName).toLower(), std::move(pFn));
    return *this;
  }
  // True when the table knows the name for this kind of call.
  bool Dispatch(T& pObject, const QString& pName, CAutoObject::CallKind pKind, Args& pArgs, const Variant* pValue,
                Variant& pResult) const {
    const QString key = pName.toLower();
    if (pKind == CAutoObject::CallKind::Let) {
      auto it = mLet.find(key);
      if (it == mLet.end()) return false;
      it.value()(pObject, pArgs, *pValue);
      return true;
    }
    auto it = mGet.find(key);
    if (it == mGet.end()) return false;
    pResult = it.value()(pObject, pArgs);
    return true;
  }

 private:
  QHash<QString, GetFn> mGet;
  QHash<QString, LetFn> mLet;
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
