#pragma once
#include <QDialog>

class KVGraph;
class QCheckBox;
class QLineEdit;

// The axes setup of a graph: set ends and automatic maximum per axis. OK
// writes them into the graph, as the graph's own setters do.
class KVGraphSetupDialog : public QDialog {
  Q_OBJECT
 public:
  explicit KVGraphSetupDialog(KVGraph& pGraph);

  QLineEdit* MinField(int pAxis) const { return mMin[pAxis - 1]; }
  QLineEdit* MaxField(int pAxis) const { return mMax[pAxis - 1]; }
  QCheckBox* AutoMaxBox(int pAxis) const { return mAutoMax[pAxis - 1]; }
  // Takes the fields over into the graph; fields that are no number keep
  // the graph's value.
  void Apply();

 private:
  KVGraph& mGraph;
  QLineEdit* mMin[2];
  QLineEdit* mMax[2];
  QCheckBox* mAutoMax[2];
};
