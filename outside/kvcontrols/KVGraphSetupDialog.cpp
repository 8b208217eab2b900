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
    grid->addWidget(new QLabel(shown.Title().isEmpty() ? (axis == 1 ? tr("X axis") : tr("Y axis")) : shown.Title()), axis, 0);
    mMin[axis - 1] = new QLineEdit(KVText::FormatDisplay(pGraph.AxisMin(axis), shown.Format), this);
    mMax[axis - 1] = new QLineEdit(KVText::FormatDisplay(pGraph.AxisMax(axis), shown.Format), this);
    mAutoMax[axis - 1] = new QCheckBox(tr("Automatic maximum"), this);
    mAutoMax[axis - 1]->setChecked(pGraph.AutoMax(axis));
    grid->addWidget(mMin[axis - 1], axis, 1);
    grid->addWidget(mMax[axis - 1], axis, 2);
    grid->addWidget(mAutoMax[axis - 1], axis, 3);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 3, 0, 1, 4);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void KVGraphSetupDialog::Apply() {
  for (int axis = 1; axis <= 2; ++axis) {
    double value = 0;
    if (KVText::ParseNumber(mMin[axis - 1]->text(), value)) mGraph.SetAxisMin(axis, value);
    if (KVText::ParseNumber(mMax[axis - 1]->text(), value)) mGraph.SetAxisMax(axis, value);
    mGraph.SetAutoMax(axis, mAutoMax[axis - 1]->isChecked());
  }
}
