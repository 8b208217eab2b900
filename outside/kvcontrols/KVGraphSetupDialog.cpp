/*
 * Lets the user edit both axes' ends and automatic maximum. The constructor builds one grid row
 * per axis and calls Load, which fills the fields from the graph's present ends and remembers what
 * it showed. OK runs Apply and then accept. Apply compares each axis's fields with what Load
 * showed and writes only the axes that differ, through the graph's setters.
 */
#include "KVGraphSetupDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "KVGraph.h"
#include "KVText.h"

KVGraphSetupDialog::KVGraphSetupDialog(KVGraph& pGraph) : QDialog(&pGraph), mGraph(pGraph) {
  setWindowTitle(tr("Setup Graph"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(tr("Minimum")), 0, 1);
  grid->addWidget(new QLabel(tr("Maximum")), 0, 2);
  for (int axis = 1; axis <= 2; ++axis) {
    const KVAxis& shown = pGraph.Data().Axis(axis);
    // Falls back to "X axis" or "Y axis" when the axis has no caption or unit.
    grid->addWidget(new QLabel(shown.Title().isEmpty() ? (axis == 1 ? tr("X axis") : tr("Y axis")) : shown.Title()), axis, 0);
    mMin[axis - 1] = new QLineEdit(this);
    mMax[axis - 1] = new QLineEdit(this);
    mAutoMax[axis - 1] = new QCheckBox(tr("Automatic maximum"), this);
    grid->addWidget(mMin[axis - 1], axis, 1);
    grid->addWidget(mMax[axis - 1], axis, 2);
    grid->addWidget(mAutoMax[axis - 1], axis, 3);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 3, 0, 1, 4);
  // Apply runs before accept, so the graph already holds the new ends when the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Load();
}

void KVGraphSetupDialog::Load() {
  for (int axis = 1; axis <= 2; ++axis) {
    const int slot = axis - 1;
    double lo = 0, hi = 0;
    mGraph.PresentEnds(axis, lo, hi);
    const QString& format = mGraph.Data().Axis(axis).Format;
    mShownMin[slot] = KVText::FormatDisplay(lo, format);
    mShownMax[slot] = KVText::FormatDisplay(hi, format);
    mShownAutoMax[slot] = mGraph.AutoMax(axis);
    mMin[slot]->setText(mShownMin[slot]);
    mMax[slot]->setText(mShownMax[slot]);
    mAutoMax[slot]->setChecked(mShownAutoMax[slot]);
  }
}

void KVGraphSetupDialog::Apply() {
  bool changed[2];
  // Compares text, so retyping 1 as "1.0" still counts as a change to that axis.
  for (int slot = 0; slot < 2; ++slot)
    changed[slot] = mMin[slot]->text() != mShownMin[slot] || mMax[slot]->text() != mShownMax[slot] ||
                    mAutoMax[slot]->isChecked() != mShownAutoMax[slot];
  // Setting an end ends the zoom of both axes: the other axis then keeps the
  // range it showed by taking its fields too.
  if (mGraph.Data().Zoomed() && (changed[0] || changed[1])) changed[0] = changed[1] = true;
  for (int axis = 1; axis <= 2; ++axis) {
    if (!changed[axis - 1]) continue;
    double value = 0;
    // Each end is parsed on its own; a field that is not a number leaves that end alone, while the
    // other end and AutoMax of that axis are still written.
    if (KVText::ParseNumber(mMin[axis - 1]->text(), value)) mGraph.SetAxisMin(axis, value);
    if (KVText::ParseNumber(mMax[axis - 1]->text(), value)) mGraph.SetAxisMax(axis, value);
    mGraph.SetAutoMax(axis, mAutoMax[axis - 1]->isChecked());
  }
}
