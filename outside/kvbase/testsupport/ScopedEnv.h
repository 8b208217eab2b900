#pragma once
#include <optional>
#include <utility>
#include <vector>
#include <QByteArray>

// Sets or unsets environment variables for one test and puts back what was
// there before, also when the test fails half-way.
class CScopedEnv {
 public:
  CScopedEnv() = default;
  CScopedEnv(const CScopedEnv&) = delete;
  CScopedEnv& operator=(const CScopedEnv&) = delete;
  ~CScopedEnv() {
    for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
      if (it->second) {
        qputenv(it->first.constData(), *it->second);
      } else {
        qunsetenv(it->first.constData());
      }
    }
  }

  // std::nullopt unsets the variable.
  void Set(const char* pName, const std::optional<QByteArray>& pValue) {
    mSaved.emplace_back(pName, qEnvironmentVariableIsSet(pName) ? std::optional<QByteArray>(qgetenv(pName)) : std::nullopt);
    if (pValue) {
      qputenv(pName, *pValue);
    } else {
      qunsetenv(pName);
    }
  }

 private:
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> mSaved;
};
