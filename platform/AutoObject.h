#pragma once
#include <functional>
#include <memory>
#include <QHash>
#include <QString>

#include "PlatformErrors.h"
#include "Variant.h"

// An object whose members can be called by name, the way a host calls a
// control it only knows by ProgID. Names are matched without regard to case.
// Arguments passed by reference are written back into the Args vector.
// A member the object lacks fails with "member not found" (438).
class CAutoObject {
 public:
  enum class CallKind { Method, Get, Let };

  CAutoObject() = default;
  CAutoObject(const CAutoObject&) {}
  CAutoObject& operator=(const CAutoObject&) { return *this; }
  virtual ~CAutoObject();

  // Method call; a property read also answers through Call when no method of
  // that name exists, as late binding does.
  Variant Call(const QString& pName, Args& pArgs);
  Variant Call(const QString& pName, Args&& pArgs = {}) { return Call(pName, pArgs); }
  Variant Get(const QString& pName, Args pArgs = {});
  void Let(const QString& pName, const Variant& pValue, Args pArgs = {});
  bool HasMember(const QString& pName) const;

 protected:
  using MethodFn = std::function<Variant(Args&)>;
  using GetFn = std::function<Variant(Args&)>;
  using LetFn = std::function<void(Args&, const Variant&)>;

  void DefineMethod(const QString& pName, MethodFn pFn);
  void DefineProperty(const QString& pName, GetFn pGet, LetFn pLet = nullptr);

  // For objects that answer names they work out themselves. Return false
  // when the name is unknown; the default answers from the member table.
  virtual bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult);

 private:
  struct Member {
    MethodFn Method;
    GetFn Getter;
    LetFn Setter;
  };
  std::unique_ptr<QHash<QString, Member>> mMembers;
};

// Helpers that check the argument count before a member reads its arguments.
void RequireArgs(const Args& pArgs, size_t pCount);
const Variant& ArgAt(const Args& pArgs, size_t pIndex);

// The body of a member that answers a status number: what the body answers,
// or the number of the error it raised, so that the member's failure goes
// back to its caller as a number and never unwinds into the host.
template <class F>
Variant AnswerStatus(F&& pBody) {
  try {
    return pBody();
  } catch (const KvError& error) {
    return Variant(error.Number());
  }
}
