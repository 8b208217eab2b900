#pragma once
#include <functional>
#include <memory>

#include "QuilletExport.h"

class CDataBuffer;

// The way to the calculator program: hands it one buffer in the hand-off
// layout (QuilletHandOff.h), or only brings the program up. Nothing comes
// back but success or a KvError.
class QUILLET_EXPORT ICalculatorLink {
 public:
  virtual ~ICalculatorLink();
  virtual void Send(const CDataBuffer& pBuffer) = 0;
  // Brings the calculator program up without data: the running one shows
  // its window, or the configured one is started.
  virtual void Start() = 0;
};

// Makes calculator links. Programs get a CQuilletCalc; tests install a
// link of their own (see testsupport/QuilletTestSupport.h) so that what a
// program hands over can be checked without the calculator program.
class QUILLET_EXPORT CCalculatorLinkFactory {
 public:
  using Factory = std::function<std::unique_ptr<ICalculatorLink>()>;

  static std::unique_ptr<ICalculatorLink> Create();
  // Replaces the way links are made; an empty function restores CQuilletCalc.
  static void SetFactory(Factory pFactory);
};
