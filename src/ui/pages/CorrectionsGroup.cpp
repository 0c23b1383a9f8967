/*
 * Shows the corrections the gas ECU applies now as eight captioned labels in one group box, plus a
 * disabled VAZ check. The constructor finds each line's variables by name, places the labels four
 * to a grid row, and binds each variable read-only, so a change reformats its label through Show.
 * Retranslate resets the title, every label, its tooltip and the check's text, and the constructor
 * also calls it to set the first texts.
 */
#include "ui/pages/CorrectionsGroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "app/core/Logic.h"
#include "app/i18n/Translator.h"
#include "ui/widgets/QtBindControls.h"

namespace trel::ui {
namespace {

// One table entry per label: its caption, one or two variable names, and an optional tooltip, with
// the texts still untranslated.
struct TLineDef {
  const char* Caption;
  const char* First;
  const char* Second;  // the second bank, or null
  const char* Hint;
};

// clang-format off
const TLineDef kLines[] = {
    {TrNoop("Pressure:"),           "RealActualPsysCorrVal",      nullptr, nullptr},
    {TrNoop("Gas temp.:"),          "RealActualTgasCorrVal",      nullptr, nullptr},
    {TrNoop("RPM:"),                "RealActualRpmCorrVal",       nullptr, nullptr},
    {TrNoop("Vacuum:"),             "RealActualPcolCorrVal",      nullptr, nullptr},
    {TrNoop("MOSA:"),               "RealActualMapAdaptCorrVal",  nullptr,
     TrNoop("Corrections MOSA - Map On-board System Adaptation")},
    {TrNoop("Red. temp.:"),         "RealActualTredCorrVal",      nullptr, nullptr},
    {TrNoop("Correct. map B1/B2:"), "RealActualMapCorrsBank1Val", "RealActualMapCorrsBank2Val", nullptr},
    {TrNoop("VAZ B1/B2:"),          "RealActualOBDAdaptCorrValB1", "RealActualOBDAdaptCorrValB2",
     TrNoop("Corrections VAZ - OBD System Adaptation")},
};
// clang-format on

}  // namespace

TActualCorrectionsGroup::TActualCorrectionsGroup(TLogic& Logic, TQtBindControls& Controls)
    : FUseVaz(new QCheckBox(this)) {
  setObjectName("GroupActualCorrections");
  auto* layout = new QGridLayout(this);
  TBindingRegistry& bindings = Logic.Bindings();
  for (const TLineDef& def : kLines) {
    // The label is created with this box as its parent. Values start empty and are filled below.
    TLine line{def.Caption, {}, def.Hint, new QLabel(this)};
    // Bound controls are known by name.
    line.Label->setObjectName(QString("LabelActualCorr_") + def.First);
    // A null second name is skipped, and so is a name with no variable. A line can therefore end
    // up with one value or with none.
    for (const char* name : {def.First, def.Second})
      if (name)
        if (TVariable* variable = Logic.UIState().VariableByName(name))
          line.Values.push_back(variable);
    FLines.push_back(line);
  }
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    // The callbacks capture the index i and look up FLines[i] only when they run. FLines gets no
    // more entries after this point, so the index stays valid.
    TLine& line = FLines[i];
    // Index i goes to row i/4 and column i%4. The eight lines fill rows 0 and 1, so the MOSA line
    // at index 4 lands at row 1, column 0.
    layout->addWidget(line.Label, static_cast<int>(i / 4), static_cast<int>(i % 4));
    // The group is bound before it has a place in the window: its readings
    // change whatever calibration page is shown.
    for (TVariable* variable : line.Values)
      bindings.BindReadOnly(*variable, Controls.Of(line.Label),
                            [this, i](const TVariableChange&) { Show(FLines[i]); });
  }
  FUseVaz->setObjectName("CheckUseVazCorrections");
  // The check takes row 2, across all four columns.
  layout->addWidget(FUseVaz, 2, 0, 1, 4);
  // Shown, not yet changed here: the change is written with the
  // calibration settings, by the calibration pages.
  FUseVaz->setEnabled(false);
  // The check is bound only when the option variable exists. It is bound read-only as a boolean on
  // the Checked property.
  if (TVariable* option = Logic.UIState().VariableByName("OptionOBDadaptActive"))
    bindings.Bind(*option, Controls.Of(FUseVaz), "Checked", {boReadOnly, boBoolValue});
  // Called last, once every label and the check exist.
  Retranslate();
}

// Joins the formatted values with " / " after the translated caption. If the two banks format as 3
// and -2, the label reads "Correct. map B1/B2: 3 / -2". A line with no values shows its caption
// and a trailing space.
void TActualCorrectionsGroup::Show(TLine& Line) {
  std::string values;
  for (const TVariable* variable : Line.Values)
    values += (values.empty() ? "" : " / ") + variable->Formatted();
  Line.Label->setText(QString::fromStdString(Tr(Line.Caption) + " " + values));
}

// The captions are kept untranslated, so calling this again after a language change redraws every
// text.
void TActualCorrectionsGroup::Retranslate() {
  setTitle(QString::fromStdString(Tr("Actual corrections value [%]")));
  for (TLine& line : FLines) {
    Show(line);
    // A line without a hint gets an empty tooltip, which clears any old one.
    line.Label->setToolTip(line.Hint ? QString::fromStdString(Tr(line.Hint)) : QString());
  }
  FUseVaz->setText(QString::fromStdString(Tr("Use VAZ corrections")));
}

}  // namespace trel::ui
