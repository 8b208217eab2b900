#pragma once
#include <functional>
#include <QHash>
#include <QString>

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
