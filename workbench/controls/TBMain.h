#pragma once
#include "CPicToolbar.h"

// The main toolbar: method, data and acquisition commands. A button reports
// StatusChanged(id, "0") when the mouse button is released; Stop then stays
// pressed until a status member releases it, so the user sees that a stop
// is pending while the run winds down.
class TBMain : public CPicToolbar {
  Q_OBJECT
 public:
  enum EButton { NewMethod = 1, LoadMethod, SaveMethod, NewData, LoadData, SaveData, Start, Stop };

  explicit TBMain(QWidget* pParent = nullptr);

  // Only -1 acts: the reduced form for users who may not create methods,
  // with Start and Stop alone at the left edge.
  void Setup(int32_t pMenuCode);
  void SetStatusNoAcq();
  void SetStatusCanStart();
  void SetStatusStarted();
  void SetStatusStopped();
  // Locks the method and data buttons; Start and Stop follow the status
  // members only.
  void LockUserAction(bool pLock) override;

 protected:
  void SetPiecePictures(const QPixmap& pSep, const QPixmap& pEnd) override;
  void OnMouseUp(int pNumber) override;

 private:
  QPixmap mStartIcon[2];  // active, inactive
  QPixmap mStopIcon[2];
};
