#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <QByteArray>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "quillet/ICalculatorLink.h"

// Stands in for the calculator program while it is installed: every link
// the program creates records the bytes it is handed and counts the starts
// it is asked for, or fails either with FailWith's number (0: does not
// fail).
class CRecordingCalculator {
 public:
  CRecordingCalculator() : mState(std::make_shared<State>()) {
    std::shared_ptr<State> state = mState;
    CCalculatorLinkFactory::SetFactory([state]() -> std::unique_ptr<ICalculatorLink> {
      ++state->Links;
      return std::make_unique<Link>(state);
    });
  }
  ~CRecordingCalculator() { CCalculatorLinkFactory::SetFactory({}); }
  CRecordingCalculator(const CRecordingCalculator&) = delete;
  CRecordingCalculator& operator=(const CRecordingCalculator&) = delete;

  const std::vector<QByteArray>& Sent() const { return mState->Sent; }
  // Links created so far, sent through or not.
  int Links() const { return mState->Links; }
  // Starts asked for that did not fail.
  int Starts() const { return mState->Starts; }
  void FailWith(int32_t pNumber) { mState->Fail = pNumber; }

 private:
  struct State {
    std::vector<QByteArray> Sent;
    int Links = 0;
    int Starts = 0;
    int32_t Fail = 0;
  };
  class Link : public ICalculatorLink {
   public:
    explicit Link(std::shared_ptr<State> pState) : mState(std::move(pState)) {}
    void Send(const CDataBuffer& pBuffer) override {
      CErrorService::Check(mState->Fail);
      mState->Sent.push_back(pBuffer.GetBytes());
    }
    void Start() override {
      CErrorService::Check(mState->Fail);
      ++mState->Starts;
    }

   private:
    std::shared_ptr<State> mState;
  };
  std::shared_ptr<State> mState;
};
