#include "ui/widgets/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextEdit>

#include "app/bindings/Binding.h"
#include "app/bindings/BindingRegistry.h"
#include "model/Variable.h"
#include "ui/widgets/QtBindControls.h"
#include "ui/widgets/ReadingsBar.h"
#include "ui/widgets/ReadingsText.h"

namespace trel::ui {

namespace {

// Set on a label that shows a value.
constexpr const char* kValueProperty = "trelValueLabel";
// Set on a control whose accessible name was made here, not by its page.
constexpr const char* kMadeNameProperty = "trelMadeName";

// A display whose text is its value: named by what it shows.
class TValueDisplay : public QAccessibleWidget {
 public:
  explicit TValueDisplay(QWidget* Widget) : QAccessibleWidget(Widget, QAccessible::StaticText) {}

  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Value) return Shown();
    if (Kind == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? Shown() : name;
    }
    return QAccessibleWidget::text(Kind);
  }

 private:
  QString Shown() const {
    if (const auto* text = qobject_cast<const TReadingsText*>(widget())) return text->Text();
    if (const auto* bar = qobject_cast<const TReadingsBar*>(widget())) return bar->Text();
    if (const auto* label = qobject_cast<const QLabel*>(widget())) return label->text();
    return {};
  }
};

QAccessibleInterface* ValueDisplayFactory(const QString& ClassName, QObject* Object) {
  auto* widget = qobject_cast<QWidget*>(Object);
  if (!widget) return nullptr;
  if (ClassName == QLatin1String(TReadingsText::staticMetaObject.className()) ||
      ClassName == QLatin1String(TReadingsBar::staticMetaObject.className()))
    return new TValueDisplay(widget);
  if (ClassName == QLatin1String("QLabel") && widget->property(kValueProperty).toBool())
    return new TValueDisplay(widget);
  return nullptr;
}

// The name Qt gives without help, unless it is only the title of the group
// box the control sits in.
QString OwnName(QWidget& Widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Widget);
  const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
  // Without a caption a list is called by the item it shows: no name.
  if (const auto* combo = qobject_cast<QComboBox*>(&Widget); combo && name == combo->currentText())
    return {};
  for (QWidget* up = Widget.parentWidget(); up; up = up->parentWidget())
    if (const auto* group = qobject_cast<QGroupBox*>(up)) {
      if (name == group->title()) return {};
      break;
    }
  return name;
}

QString VariableName(const TVariable& Variable) {
  const std::string& text = Variable.VarDesc().empty() ? Variable.Name() : Variable.VarDesc();
  return QString::fromStdString(text).trimmed();
}

// A part of another control (a spin box's edit, a table's corner button)
// is heard as that control.
bool PartOfAControl(const QWidget& Widget) {
  for (const QWidget* up = Widget.parentWidget(); up; up = up->parentWidget())
    if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up) ||
        qobject_cast<const QAbstractItemView*>(up))
      return true;
  return false;
}

}  // namespace

void InstallAccessibleValues() { QAccessible::installFactory(ValueDisplayFactory); }

void TellScreenReader(QWidget* Display, const QString& Value) {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(Display, Value);
  QAccessible::updateAccessibility(&event);
}

void MarkValueLabel(QWidget& Label, const QString& Name) {
  Label.setProperty(kValueProperty, true);
  Label.setAccessibleName(Name);
}

bool IsNamedControl(const QWidget& Widget) {
  // A scroll area's bars belong to the area, not to the page.
  if (qobject_cast<const QScrollBar*>(&Widget) || PartOfAControl(Widget)) return false;
  return qobject_cast<const QAbstractButton*>(&Widget) || qobject_cast<const QComboBox*>(&Widget) ||
         qobject_cast<const QAbstractSpinBox*>(&Widget) ||
         qobject_cast<const QLineEdit*>(&Widget) || qobject_cast<const QAbstractSlider*>(&Widget) ||
         qobject_cast<const QAbstractItemView*>(&Widget) ||
         qobject_cast<const QTextEdit*>(&Widget) || qobject_cast<const QPlainTextEdit*>(&Widget) ||
         qobject_cast<const QProgressBar*>(&Widget) ||
         qobject_cast<const TReadingsText*>(&Widget) ||
         qobject_cast<const TReadingsBar*>(&Widget) || Widget.property(kValueProperty).toBool();
}

void NameBoundControls(QWidget& Root, const TBindingRegistry& Bindings,
                       const TQtBindControls& Controls) {
  const auto shown = Bindings.ShownVariables();
  for (QWidget* widget : Root.findChildren<QWidget*>()) {
    const IBindControl* control = Controls.Find(widget);
    const auto found = control ? shown.find(control) : shown.end();
    if (found == shown.end()) continue;
    const TVariable* variable = found->second;
    const bool made = widget->property(kMadeNameProperty).toBool();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A label bound to a variable shows its value.
      if (!label->buddy() && (made || label->accessibleName().isEmpty())) {
        MarkValueLabel(*label, VariableName(*variable));
        label->setProperty(kMadeNameProperty, true);
      }
      continue;
    }
    if (!IsNamedControl(*widget)) continue;
    if (made)
      widget->setAccessibleName({});
    else if (!widget->accessibleName().isEmpty())
      continue;
    if (!OwnName(*widget).isEmpty()) continue;
    widget->setAccessibleName(VariableName(*variable));
    widget->setProperty(kMadeNameProperty, true);
  }
}

}  // namespace trel::ui
