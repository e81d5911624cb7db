/*
 * Maps icon numbers to picture files in the images folder and puts the loaded picture onto
 * whatever kind of control it is given. IconFileName indexes a fixed table of file names. IconLoad
 * builds the path from FileDirImagens, returns quietly when the number or the file is missing, and
 * otherwise picks what to do by the control's runtime type. The whole load runs inside
 * guardedNoDepth.
 */
#include "libIcons.h"

#include "libControls.h"
#include "libfiles.h"
#include "libtrace.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QToolButton>

namespace {
// The position in this table is the icon number, so inserting or reordering a name shifts every
// icon number after it.
const char* const kIconFiles[] = {
    "msg_info.png", "msg_question.png", "msg_error.png", "msg_warning.png", "icon_search.png",
    "icon_search_low.png", "icon_add.png", "icon_add_low.png", "icon_edit.png", "icon_edit_low.png",
    "icon_delete.png", "icon_delete_low.png", "icon_action.png", "icon_action_low.png", "icon_alert.png",
    "icon_first.png", "icon_last.png", "icon_previous.png", "icon_next.png", "icon_zoomplus.png",
    "icon_zoomminus.png", "icon_print.png", "icon_2copies.png", "icon_mail.png", "icon_ok.png",
    "icon_cancel.png", "icon_save.png", "icon_close.png", "icon_erase.png", "icon_menuitem.png",
    "icon_wait.png", "icon_calculator.png", "icon_libra.png", "icon_keyboard.png", "icon_lock.png",
    "icon_recicle.png", "icon_internet.png", "icon_erase_low.png", "icon_save_low.png", "icon_buy.png",
    "icon_finance.png", "icon_pay.png", "icon_propertie.png", "icon_comanda_blue.png", "icon_comanda_green.png",
    "icon_comanda_yellow.png", "icon_comanda_orange.png", "icon_comanda_red.png", "icon_comanda_purple.png",
    "icon_edit_addtable.png", "icon_edit_addcol.png", "icon_edit_delcol.png", "icon_edit_addrow.png",
    "icon_edit_delrow.png", "icon_edit_hyperlink.png", "icon_edit_addimage.png", "icon_edit_textbox.png",
    "icon_edit_left.png", "icon_edit_center.png", "icon_edit_right.png", "icon_edit_justify.png",
    "icon_edit_bold.png", "icon_edit_italic.png", "icon_new.png", "icon_open.png", "icon_saveas.png",
    "icon_edit_copy.png", "icon_edit_cut.png", "icon_edit_paste.png", "icon_edit_selectall.png",
    "icon_edit_bullet.png", "icon_edit_paragraph.png", "icon_edit_font.png", "icon_edit_underline.png",
    "icon_open_low.png", "button_customer.png", "button_finance.png", "button_fiscal.png", "button_product.png",
    "button_sale.png", "button_statistic.png", "button_employee.png", "button_hollyday.png",
    "button_pointrecord.png", "button_bankhour.png", "button_propertie.png", "button_delivery.png",
    "button_service.png", "button_contract.png", "button_monthly.png", "button_visit.png",
    "button_freightage.png", "button_busline.png", "button_rent.png", "button_vehicle.png",
    "button_vehicleexpenses.png", "button_stock.png", "button_registerhour.png", "button_party.png",
    "window_login_big.png", "window_noimage_big.png", "window_ponto.png", "logo_pix.png",
};
// Pins the table at 103 entries, the 0 to 102 range the header promises; adding a file means
// raising this count.
static_assert(std::size(kIconFiles) == 103);
}

QString IconFileName(int icon)
{
    // A negative or past-the-end number gives an empty name, e.g. icon 103, which IconLoad treats
    // as nothing to do.
    if (icon < 0 || icon >= int(std::size(kIconFiles))) return QString();
    return QString::fromLatin1(kIconFiles[icon]);
}

void IconLoad(QObject* control, int icon)
{
    guardedNoDepth([&] {
        const QString name = IconFileName(icon);
        if (!control || name.isEmpty()) return;
        const QString path = FileDirImagens() + name;
        // A missing file returns before any load, so only a file that exists but cannot be decoded
        // is reported.
        if (!QFileInfo(path).isFile()) return;
        // TImage is tested first and loads the file by itself, so it never reaches the pixmap path
        // below.
        if (auto* image = qobject_cast<TImage*>(control)) {
            if (!image->LoadFromFile(path)) RaiseError(QStringLiteral("Imagem inválida: ") + path);
            return;
        }
        QPixmap picture;
        if (!picture.load(path)) RaiseError(QStringLiteral("Imagem inválida: ") + path);
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->setIcon(QIcon(picture));
            // The size is capped per side, not scaled: a 32x16 picture gives 24x16, and a 16x16
            // one stays 16x16.
            if (!picture.isNull()) button->setIconSize(picture.size().boundedTo(QSize(24, 24)));
        } else if (auto* action = qobject_cast<QAction*>(control)) {
            action->setIcon(QIcon(picture));
        } else if (auto* list = qobject_cast<TImageList*>(control)) {
            // Each call appends, so a picture's index in the list is its load order, not its icon
            // number.
            list->Images.append(picture);
        } else if (auto* edit = qobject_cast<TEditButton*>(control)) {
            edit->Button()->setIcon(QIcon(picture));
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            // Any other control type falls through every branch and is left unchanged.
            label->setPixmap(picture);
        }
    });
}
