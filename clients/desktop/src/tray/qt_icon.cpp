#include "tray/qt_icon.hpp"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QThread>

#include "tray/thread.hpp"

namespace tegul::tray {
namespace {

constexpr int icon_size = 32;

void fill_menu(QMenu& menu, const std::vector<TrayMenuEntry>& entries) {
  menu.clear();
  for (const TrayMenuEntry& e : entries) {
    if (e.kind == TrayMenuEntry::Kind::separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(e.label));
    action->setData(QString::fromStdString(e.id));
    if (e.kind == TrayMenuEntry::Kind::check) {
      action->setCheckable(true);
      action->setChecked(e.checked);
    }
  }
}

IconEvent icon_event(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger: return IconEvent::left_click_released;
    case QSystemTrayIcon::DoubleClick: return IconEvent::left_double_click;
    default: return IconEvent::other;
  }
}

class QtTrayIcon final : public TrayIcon {
 public:
  QtTrayIcon(IconSource source, Translate tr) : source_(std::move(source)), tr_(std::move(tr)) {}
  ~QtTrayIcon() override { delete icon_.data(); }

  tl::expected<void, std::string> create(std::uint8_t icon_kind, const std::string& tooltip,
                                         const std::vector<TrayMenuEntry>& entries) override {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return tl::unexpected(std::string("no system tray"));
    auto image = icon_image(icon_kind);
    if (!image) return tl::unexpected(image.error());
    auto* icon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(*image)));
    icon->setToolTip(QString::fromStdString(tooltip));
    menu_ = std::make_unique<QMenu>();
    fill_menu(*menu_, entries);
    QObject::connect(menu_.get(), &QMenu::triggered, icon,
                     [](QAction* action) { tray_menu_handler(action->data().toString().toStdString()); });
    icon->setContextMenu(menu_.get());
    QObject::connect(icon, &QSystemTrayIcon::activated, icon, [this](QSystemTrayIcon::ActivationReason reason) {
      const auto double_click = std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
      if (auto event = clicks_.on_event(icon_event(reason), plat::rt::system_clock().now(), double_click)) {
        desktop_event_send(*event);
      }
    });
    icon->show();
    icon_ = icon;
    return {};
  }

  void set_tooltip(const std::string& tooltip) override {
    on_ui([text = QString::fromStdString(tooltip)](QSystemTrayIcon& icon, QMenu&) { icon.setToolTip(text); });
  }

  tl::expected<void, std::string> set_icon(std::uint8_t icon_kind) override {
    auto image = icon_image(icon_kind);
    if (!image) return tl::unexpected(image.error());
    on_ui([image = *image](QSystemTrayIcon& icon, QMenu&) { icon.setIcon(QIcon(QPixmap::fromImage(image))); });
    return {};
  }

  void set_menu(const std::vector<TrayMenuEntry>& entries) override {
    on_ui([entries](QSystemTrayIcon&, QMenu& menu) { fill_menu(menu, entries); });
  }

  void remove() override {
    if (icon_) icon_->hide();
  }

 private:
  tl::expected<QImage, std::string> icon_image(std::uint8_t kind) const {
    QImage image = source_ ? source_(kind, icon_size) : QImage();
    if (image.isNull()) {
      return tl::unexpected(tr_ ? tr_("ícone da marca ilegível", {}) : std::string("ícone da marca ilegível"));
    }
    return image;
  }

  // Runs `change` on the UI thread, unless the icon is gone by then.
  template <class F>
  void on_ui(F change) {
    QPointer<QSystemTrayIcon> icon = icon_;
    QMenu* menu = menu_.get();
    if (!icon) return;
    QMetaObject::invokeMethod(
        icon.data(),
        [icon, menu, change = std::move(change)] {
          if (icon) change(*icon, *menu);
        },
        Qt::QueuedConnection);
  }

  IconSource source_;
  Translate tr_;
  ClickPolicy clicks_;
  QPointer<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
};

}  // namespace

std::shared_ptr<TrayIcon> qt_tray_icon(IconSource source, Translate tr) {
  return std::make_shared<QtTrayIcon>(std::move(source), std::move(tr));
}

}  // namespace tegul::tray
