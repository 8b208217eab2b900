#pragma once
#include <memory>
#include <QDialog>

class CParamSet;
class CStringList;
class KVPicButton;
class KVSpread;
class QLabel;

// The prompts a manual sampler asks before a measurement. Each is made,
// set up, shown modal with the sample preparation control as owner, read
// through its OK flag and deleted by its caller. Enter anywhere in a prompt
// is Start; Start and Stop hide it, which ends the modal display.
class CSamplePrompt : public QDialog {
  Q_OBJECT
 public:
  // True after Start, false after Stop.
  bool OK = false;

  void SetCaption(const QString& pCaption) { setWindowTitle(pCaption); }
  KVPicButton* StartButton() const { return mStart; }
  KVPicButton* StopButton() const { return mStop; }
  // What Enter and Esc do, for the keyboard and for tests.
  bool HandleKey(int pKey);

 protected:
  // pEscStops: whether Esc acts as Stop (otherwise it does nothing).
  CSamplePrompt(const QString& pName, const QString& pCaption, bool pEscStops, QWidget* pParent);
  // The Start and Stop buttons at their design places, twips.
  void AddButtons(int pStartLeft, int pStopLeft, int pStopWidth, int pTop);
  // Start after the prompt's own checks; the default starts at once.
  virtual void Start();
  void Accept();
  void Stop();

  void keyPressEvent(QKeyEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void reject() override;

 private:
  KVPicButton* mStart = nullptr;
  KVPicButton* mStop = nullptr;
  bool mEscStops;
};

// "Please insert sample:": the operator inserts the sample, may edit its
// information in a one-row grid, and starts or stops. The information's
// first item (the position) is neither shown nor handed back; the first
// grid column is the identifier, which must not be one already used.
class DlgAddSample : public CSamplePrompt {
  Q_OBJECT
 public:
  explicit DlgAddSample(QWidget* pParent = nullptr);
  ~DlgAddSample() override;

  void SetupInfo(std::shared_ptr<CStringList> pUsedIDs, const CParamSet& pInfo);
  // Row 1 of the grid: one item per shown column with its definition and
  // the edited value.
  std::shared_ptr<CParamSet> UpdatedInfo() const;

  KVSpread* Grid() const { return mGrid; }
  int WidthTwips() const { return mWidth; }
  int GridWidthTwips() const { return mGridWidth; }

 protected:
  void Start() override;

 private:
  KVSpread* mGrid;
  QWidget* mSep;
  std::shared_ptr<CStringList> mUsedIDs;
  int mWidth = 5880;
  int mGridWidth = 5655;
};

// "Baseline Correction": the operator removes every sample and starts or
// stops. Esc does nothing.
class DlgBaseline : public CSamplePrompt {
  Q_OBJECT
 public:
  explicit DlgBaseline(QWidget* pParent = nullptr);

 protected:
  DlgBaseline(const QString& pName, const QString& pCaption, QWidget* pParent);
};

// "Autozero": the same prompt under its own caption.
class DlgAutozero : public DlgBaseline {
  Q_OBJECT
 public:
  explicit DlgAutozero(QWidget* pParent = nullptr);
};
