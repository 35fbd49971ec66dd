/*
 * Tests of CIPAddressCtrl's four part fields. Blank parts are kept apart from zero yet read as
 * zero, and a part over 255 is refused with a message and becomes 255. A typed address fully
 * replaces a selected one, following the focus as "." moves it. A pasted dotted address fills all
 * four parts, while a bad paste leaves the parts as they were and warns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/CIPAddressCtrl.h"
#include "support/ModalWindows.h"

namespace {

// Each character is sent as its own key press with no key code, so the field's filter and its "."
// handling apply.
void Type(QWidget* field, const QString& keys) {
    for (const QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

}  // namespace

TEST(AddressControl, BlankPartsDifferFromZeroAndReadAsZero) {
    CIPAddressCtrl address;
    address.show();
    EXPECT_TRUE(address.IsBlank());
    EXPECT_EQ(address.Address(), (Octets{0, 0, 0, 0}));

    Type(address.Field(0), "192.");
    Type(address.Field(1), "168");
    // Parts that were never typed stay blank, shown as {}, unlike a typed 0.
    EXPECT_EQ(address.Fields(), (FormAddress{192, 168, {}, {}}));
    EXPECT_FALSE(address.IsBlank());
    EXPECT_EQ(address.Address(), (Octets{192, 168, 0, 0}));

    // A dot moves on to the next part; a part above 255 is refused with the
    // range, and becomes 255.
    TakeMessages();
    Type(address.Field(2), "300");
    EXPECT_EQ(address.Field(2)->text(), "255");
    EXPECT_EQ(TakeMessages(), QStringList{"300 is not a valid entry. Please specify a value "
                                          "between 0 and 255 for this field."});
    // The 'x' is dropped, which leaves 7.
    Type(address.Field(3), "x7");
    EXPECT_EQ(address.Fields(), (FormAddress{192, 168, 255, 7}));

    address.SetAddress({0, 0, 0, 0});
    // Zeros that are set on purpose are not blank. ClearAddress blanks the control again.
    EXPECT_FALSE(address.IsBlank());
    address.ClearAddress();
    EXPECT_TRUE(address.IsBlank());
}

TEST(AddressControl, TypedAddressReplacesWhatTheControlHeld) {
    struct Case {
        std::optional<Octets> before;
        const char* typed;
        Octets after;
    };
    const Case cases[] = {
        {Octets{10, 20, 30, 40}, "172.16.5.9", {172, 16, 5, 9}},
        {Octets{10, 20, 30, 40}, "1.2.3.4", {1, 2, 3, 4}},
        {Octets{1, 2, 3, 4}, "255.255.255.255", {255, 255, 255, 255}},
        {Octets{192, 168, 100, 200}, "10.0.0.1", {10, 0, 0, 1}},
        {std::nullopt, "172.16.5.9", {172, 16, 5, 9}},
        {std::nullopt, "192.168.100.200", {192, 168, 100, 200}},
    };
    for (const Case& c : cases) {
        CIPAddressCtrl address;
        address.show();
        if (c.before) {
            address.SetAddress(*c.before);
        }
        // Into the first part, all of it selected, then the keys go wherever
        // the focus moves.
        address.Field(0)->setFocus();
        address.Field(0)->selectAll();
        for (const QChar key : QString(c.typed)) {
            // Each key goes to whichever widget holds focus at that moment, so the moves made by
            // "." are followed.
            Type(address.window()->focusWidget(), key);
        }
        EXPECT_EQ(address.Fields(), FilledAddress(c.after)) << c.typed;
    }
}

TEST(AddressControl, PasteOfADottedAddressFillsTheFourParts) {
    struct Case {
        const char* pasted;
        int field;
        FormAddress after;
        const char* message;
    };
    const Case cases[] = {
        {"192.168.1.20", 0, {192, 168, 1, 20}, nullptr},
        {" 10.0.0.7\n", 2, {10, 0, 0, 7}, nullptr},
        {"12", 1, {1, 12, 3, 4}, nullptr},  // a part's digits paste into that part
        {"300.1.1.1",
         0,
         {1, 2, 3, 4},
         "\"300.1.1.1\" is not an IP address: four numbers from 0 to 255 joined by dots."},
        {"host.example",
         3,
         {1, 2, 3, 4},
         "\"host.example\" is not an IP address: four numbers from 0 to 255 joined by dots."},
    };
    for (const Case& c : cases) {
        TakeMessages();
        CIPAddressCtrl address;
        address.show();
        address.SetAddress({1, 2, 3, 4});
        address.Field(c.field)->setFocus();
        address.Field(c.field)->selectAll();
        QGuiApplication::clipboard()->setText(c.pasted);
        // Ctrl+V is sent as a key press, so the paste goes through the field's own key handling.
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(address.Field(c.field), &paste);
        EXPECT_EQ(address.Fields(), c.after) << c.pasted;
        EXPECT_EQ(TakeMessages(), c.message ? QStringList{c.message} : QStringList{}) << c.pasted;
    }
}
