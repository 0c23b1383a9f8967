#include "ui/widgets/QtBindControl.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QListView>
#include <QMetaMethod>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

#include "ui/widgets/QtBindControls.h"

namespace trel::ui {

// Calls the one handler installed for one signal of one control. A slot
// without arguments connects to any signal, so one relay class serves every
// signal the pages hook.
class TEventRelay : public QObject {
  Q_OBJECT
 public:
  explicit TEventRelay(TQtBindControl& Control) : FControl(Control) {}

  TControlEvent Handler;

 public slots:
  void Fire() {
    // A copy: the handler may replace itself (or drop the control) while it
    // runs, and must not be destroyed under its own feet.
    TControlEvent handler = Handler;
    if (handler) handler(FControl, 0);
  }

 private:
  TQtBindControl& FControl;
};

namespace {

// The names the old page definitions use, with the Qt property each means.
// Rows are tried in order; the first whose condition holds and whose Qt
// property exists wins, so a specific row goes before a general one.
enum class TAliasFor : std::uint8_t { kAny, kClass, kWindow };

struct TPropertyAlias {
  std::string_view OldName;
  TAliasFor For;
  const char* ClassName;  // for kClass: a class the object inherits
  const char* QtName;
};

constexpr TPropertyAlias kPropertyAliases[] = {
    {"Checked", TAliasFor::kAny, nullptr, "checked"},
    {"ItemIndex", TAliasFor::kClass, "QComboBox", "currentIndex"},
    {"ItemIndex", TAliasFor::kClass, "QListWidget", "currentRow"},
    {"Text", TAliasFor::kClass, "QComboBox", "currentText"},
    {"Text", TAliasFor::kAny, nullptr, "text"},
    {"Position", TAliasFor::kAny, nullptr, "value"},
    {"Caption", TAliasFor::kClass, "QGroupBox", "title"},
    {"Caption", TAliasFor::kWindow, nullptr, "windowTitle"},
    {"Caption", TAliasFor::kAny, nullptr, "text"},
    {"Hint", TAliasFor::kAny, nullptr, "toolTip"},
    {"Enabled", TAliasFor::kAny, nullptr, "enabled"},
    {"Visible", TAliasFor::kAny, nullptr, "visible"},
};

bool AliasApplies(const TPropertyAlias& Alias, const QObject& Object) {
  switch (Alias.For) {
    case TAliasFor::kAny:
      return true;
    case TAliasFor::kClass:
      return Object.inherits(Alias.ClassName);
    case TAliasFor::kWindow:
      return Object.isWidgetType() && static_cast<const QWidget&>(Object).isWindow();
  }
  return false;
}

constexpr std::string_view kClickAlias = "OnClick";
constexpr std::string_view kChangeAlias = "OnChange";

QByteArray Bytes(std::string_view Text) {
  return QByteArray(Text.data(), static_cast<qsizetype>(Text.size()));
}

std::string Utf8(const QString& Text) { return Text.toUtf8().toStdString(); }

// The most derived signal called Name: a class may declare a signal of a
// base's name again. Cloned signals (the shorter forms moc makes for default
// arguments) are skipped; the full one is the signal that is emitted.
int SignalByName(const QMetaObject& Meta, const QByteArray& Name) {
  for (int i = Meta.methodCount() - 1; i >= 0; --i) {
    const QMetaMethod method = Meta.method(i);
    if (method.methodType() == QMetaMethod::Signal && method.name() == Name &&
        (method.attributes() & QMetaMethod::Cloned) == 0)
      return i;
  }
  return -1;
}

}  // namespace

TQtBindControl::TQtBindControl(TQtBindControls& Owner, QObject& Object)
    : FOwner(Owner), FObject(Object) {}

TQtBindControl::~TQtBindControl() { QObject::disconnect(FDestroyedWatch); }

std::string TQtBindControl::ClassName() const { return FObject.metaObject()->className(); }

int TQtBindControl::PropertyIndex(std::string_view Name) const {
  const QMetaObject& meta = *FObject.metaObject();
  const QByteArray name = Bytes(Name);
  if (const int index = meta.indexOfProperty(name.constData()); index >= 0) return index;
  for (const TPropertyAlias& alias : kPropertyAliases) {
    if (alias.OldName != Name || !AliasApplies(alias, FObject)) continue;
    if (const int index = meta.indexOfProperty(alias.QtName); index >= 0) return index;
  }
  if (Name.empty() ||
      !FObject.findChild<QObject*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly))
    return -1;
  auto known = std::find(FChildNames.begin(), FChildNames.end(), Name);
  if (known == FChildNames.end()) known = FChildNames.emplace(FChildNames.end(), Name);
  return meta.propertyCount() + static_cast<int>(known - FChildNames.begin());
}

bool TQtBindControl::IsChildIndex(int Index) const {
  const int first = FObject.metaObject()->propertyCount();
  return Index >= first && Index - first < static_cast<int>(FChildNames.size());
}

QMetaProperty TQtBindControl::Property(int Index) const {
  const QMetaObject& meta = *FObject.metaObject();
  if (Index < 0 || Index >= meta.propertyCount()) {
    if (IsChildIndex(Index))
      throw std::invalid_argument(ClassName() + ": " + FChildNames[Index - meta.propertyCount()] +
                                  " is a child object, not a value");
    throw std::out_of_range(ClassName() + ": no property number " + std::to_string(Index));
  }
  return meta.property(Index);
}

TPropertyKind TQtBindControl::PropertyKind(int Index) const {
  if (IsChildIndex(Index)) return TPropertyKind::pkOther;
  const QMetaProperty property = Property(Index);
  if (property.isEnumType()) return TPropertyKind::pkEnumeration;
  switch (property.metaType().id()) {
    case QMetaType::Bool:
      return TPropertyKind::pkEnumeration;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return TPropertyKind::pkInteger;
    case QMetaType::Float:
    case QMetaType::Double:
      return TPropertyKind::pkFloat;
    case QMetaType::QString:
      return TPropertyKind::pkText;
    default:
      return TPropertyKind::pkOther;
  }
}

std::string TQtBindControl::PropertyTypeName(int Index) const {
  if (IsChildIndex(Index)) return "QObject*";
  return Property(Index).metaType().name();
}

void TQtBindControl::Write(int Index, const QVariant& Value) {
  const QMetaProperty property = Property(Index);
  if (!property.isWritable() || !property.write(&FObject, Value))
    throw std::invalid_argument(ClassName() + ": cannot set " + property.name() + " (" +
                                property.metaType().name() + ") from " + Value.metaType().name());
}

std::int64_t TQtBindControl::GetInt(int Index) const {
  return Property(Index).read(&FObject).toLongLong();
}

void TQtBindControl::SetInt(int Index, std::int64_t Value) {
  // A boolean takes only 0 and 1; the rest convert from a 64-bit integer,
  // enumerations included.
  if (Property(Index).metaType().id() == QMetaType::Bool)
    Write(Index, QVariant(Value != 0));
  else
    Write(Index, QVariant(static_cast<qlonglong>(Value)));
}

double TQtBindControl::GetFloat(int Index) const {
  return Property(Index).read(&FObject).toDouble();
}

void TQtBindControl::SetFloat(int Index, double Value) { Write(Index, QVariant(Value)); }

std::string TQtBindControl::GetText(int Index) const {
  return Utf8(Property(Index).read(&FObject).toString());
}

void TQtBindControl::SetText(int Index, const std::string& Value) {
  const QString text = QString::fromStdString(Value);
  if (SameHint(Index, text)) return;
  Write(Index, QVariant(text));
}

// A hint bound to a live reading is given again with each new value while
// it stays the same text; Qt would still send the widget a change event for
// it, for every cell of the readings panel a few times a second.
bool TQtBindControl::SameHint(int Index, const QString& Text) const {
  if (!FObject.isWidgetType() || qstrcmp(Property(Index).name(), "toolTip") != 0) return false;
  return static_cast<const QWidget&>(FObject).toolTip() == Text;
}

IBindObject* TQtBindControl::PropertyObject(int Index) {
  QObject* held = nullptr;
  if (IsChildIndex(Index)) {
    const std::string& name = FChildNames[Index - FObject.metaObject()->propertyCount()];
    held = FObject.findChild<QObject*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
  } else {
    const QMetaProperty property = Property(Index);
    if (!(property.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
    held = property.read(&FObject).value<QObject*>();
  }
  return held ? &FOwner.Of(held) : nullptr;
}

std::string TQtBindControl::Name() const { return Utf8(FObject.objectName()); }

IBindControl* TQtBindControl::Parent() const {
  QObject* parent = FObject.parent();
  return parent ? &FOwner.Of(parent) : nullptr;
}

int TQtBindControl::Tag() const {
  bool ok = false;
  const int tag = FObject.property(kTagProperty).toInt(&ok);
  return ok ? tag : 0;
}

TControlKind TQtBindControl::Kind() const {
  if (FObject.inherits("QComboBox")) return TControlKind::ckComboBox;
  if (FObject.inherits("QListView")) return TControlKind::ckListBox;
  if (FObject.inherits("QCheckBox")) return TControlKind::ckCheckBox;
  if (FObject.inherits("QMainWindow")) return TControlKind::ckMainWindow;
  if (FObject.isWidgetType() && FObject.property(kPageProperty).toBool())
    return TControlKind::ckPage;
  return TControlKind::ckOther;
}

// A list view's items are the rows of its model's current root in the shown
// column; that covers QListWidget and a list view over any model alike.
int TQtBindControl::ItemCount() const {
  if (auto* combo = qobject_cast<const QComboBox*>(&FObject)) return combo->count();
  if (auto* list = qobject_cast<const QListView*>(&FObject))
    return list->model() ? list->model()->rowCount(list->rootIndex()) : 0;
  return 0;
}

std::string TQtBindControl::ItemText(int Index) const {
  if (Index < 0 || Index >= ItemCount()) return {};
  if (auto* combo = qobject_cast<const QComboBox*>(&FObject)) return Utf8(combo->itemText(Index));
  if (auto* list = qobject_cast<const QListView*>(&FObject)) {
    const QModelIndex item = list->model()->index(Index, list->modelColumn(), list->rootIndex());
    return Utf8(item.data(Qt::DisplayRole).toString());
  }
  return {};
}

int TQtBindControl::ItemIndex() const {
  if (auto* combo = qobject_cast<const QComboBox*>(&FObject)) return combo->currentIndex();
  if (auto* list = qobject_cast<const QListView*>(&FObject)) {
    const QModelIndex current = list->currentIndex();
    return current.isValid() ? current.row() : -1;
  }
  return -1;
}

std::string TQtBindControl::EditText() const {
  if (auto* combo = qobject_cast<const QComboBox*>(&FObject)) return Utf8(combo->currentText());
  return {};
}

int TQtBindControl::SignalIndex(std::string_view Name) const {
  const QMetaObject& meta = *FObject.metaObject();
  if (Name.find('(') != std::string_view::npos) {
    const QByteArray signature = QMetaObject::normalizedSignature(Bytes(Name).constData());
    return meta.indexOfSignal(signature.constData());
  }
  if (const int index = SignalByName(meta, Bytes(Name)); index >= 0) return index;
  if (Name == kClickAlias) return SignalByName(meta, "clicked");
  if (Name == kChangeAlias) {
    // A combo box's USER property is its text, which changes with every
    // key typed in an editable one; the old pages meant the chosen item.
    if (FObject.inherits("QComboBox")) return SignalByName(meta, "currentIndexChanged");
    const QMetaProperty user = meta.userProperty();
    return user.isValid() && user.hasNotifySignal() ? user.notifySignalIndex() : -1;
  }
  return -1;
}

TEventKind TQtBindControl::EventKind(std::string_view Name) const {
  return SignalIndex(Name) >= 0 ? TEventKind::ekNotify : TEventKind::ekNone;
}

TControlEvent TQtBindControl::Event(std::string_view Name) const {
  const auto relay = FRelays.find(SignalIndex(Name));
  return relay == FRelays.end() ? TControlEvent{} : relay->second->Handler;
}

void TQtBindControl::SetEvent(std::string_view Name, TControlEvent Handler) {
  const int signal = SignalIndex(Name);
  if (signal < 0) {
    // Taking away a handler that cannot be there is no fault.
    if (!Handler) return;
    throw std::invalid_argument(ClassName() + " " + this->Name() + ": no event " +
                                std::string(Name));
  }
  auto relay = FRelays.find(signal);
  if (relay == FRelays.end()) {
    if (!Handler) return;
    auto made = std::make_unique<TEventRelay>(*this);
    const QMetaObject& relayMeta = *made->metaObject();
    const QMetaMethod fire = relayMeta.method(relayMeta.indexOfSlot("Fire()"));
    if (!QObject::connect(&FObject, FObject.metaObject()->method(signal), made.get(), fire))
      throw std::invalid_argument(ClassName() + " " + this->Name() + ": cannot hook " +
                                  std::string(Name));
    relay = FRelays.emplace(signal, std::move(made)).first;
  }
  // Once hooked, a signal stays connected; an empty handler makes the relay
  // do nothing, which is cheaper than connecting again later.
  relay->second->Handler = std::move(Handler);
}

}  // namespace trel::ui

#include "QtBindControl.moc"
