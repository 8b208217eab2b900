#pragma once
#include <QDialog>

class KVGraph;
class QCheckBox;
class QLineEdit;

// The axes setup of a graph: ends and automatic maximum per axis. It shows
// the ends the graph draws now (auto-scaled, zoomed or following the data
// with the automatic maximum), not merely the set ones. OK writes an axis
// into the graph, as the graph's own setters do, only when something of it
// was changed here: an axis left as shown keeps its automatic scaling.
class KVGraphSetupDialog : public QDialog {
  Q_OBJECT
 public:
  explicit KVGraphSetupDialog(KVGraph& pGraph);

  QLineEdit* MinField(int pAxis) const { return mMin[pAxis - 1]; }
  QLineEdit* MaxField(int pAxis) const { return mMax[pAxis - 1]; }
  QCheckBox* AutoMaxBox(int pAxis) const { return mAutoMax[pAxis - 1]; }
  // Fills the fields from the graph as it is drawn now.
  void Load();
  // Takes the changed axes over into the graph; fields that are no number
  // keep the graph's value.
  void Apply();

 private:
  KVGraph& mGraph;
  QLineEdit* mMin[2];
  QLineEdit* mMax[2];
  QCheckBox* mAutoMax[2];
  // What Load put into the fields, to tell which axes were changed.
  QString mShownMin[2];
  QString mShownMax[2];
  bool mShownAutoMax[2] = {false, false};
};
