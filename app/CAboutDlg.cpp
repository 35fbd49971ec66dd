/*
 * Builds the About box from fixed positions in dialog units through CDialog's Place and Button, so
 * every size scales with the dialog font. A sunken frame surrounds the application icon, and three
 * centred labels show the name, the version and a notice. OK accepts the dialog, and a flat button
 * opens the maker's site through the platform layer. The site button's object name is its resource
 * id written as a number.
 */
#include "app/CAboutDlg.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/Platform.h"
#include "resources/IconSet.h"
#include "resources/ResourceIds.h"
#include "resources/Texts.h"

CAboutDlg::CAboutDlg() {
    setWindowTitle("About Varnel Pro");
    // The size is in dialog units. No top offset is set here, so the window is exactly this client
    // area.
    SetClientSize(247, 55);

    auto* frame = Place(new QFrame(this), 5, 10, 35, 35);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* icon = Place(new QLabel(this), 11, 17, 20, 20);
    // The icon is rendered at the size Place has just given the label, so Place must come first.
    icon->setPixmap(QIcon(icons::Path(ids::IconApplication)).pixmap(icon->size()));
    icon->setAlignment(Qt::AlignCenter);
    // Each tuple holds a text, its x, its y and its width; every label is 15 units high and
    // centred.
    for (auto [text, x, y, w] :
         {std::tuple{texts::AppName, 50, 10, 60}, std::tuple{texts::Version, 115, 10, 60},
          std::tuple{QStringLiteral("Gateway management tool"), 50, 30, 125}}) {
        Place(new QLabel(text, this), x, y, w, 15)->setAlignment(Qt::AlignCenter);
    }
    auto* ok = Button("OK", 185, 10, 55, 15);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* site = Button(texts::MakerSiteCaption, 185, 30, 55, 15);
    site->setFlat(true);
    site->setObjectName(QString::number(ids::BtnMakerSite));
    connect(site, &QPushButton::clicked, this, &CAboutDlg::OnMakerSite);
}

void CAboutDlg::OnMakerSite() { platform::OpenUrl(QUrl(texts::MakerSite)); }
