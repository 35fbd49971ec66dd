#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <QWidget>
#include <functional>

// Everything an accessibility client can read of a window: each interface of
// its tree, reached as a client would (children, and the cells of tables and
// lists whether or not their columns are shown).
inline void ForEachAccessible(QAccessibleInterface* iface,
                              const std::function<void(QAccessibleInterface*)>& visit,
                              int depth = 0) {
    if (!iface || !iface->isValid() || depth > 40) {
        return;
    }
    visit(iface);
    for (int i = 0; i < iface->childCount(); ++i) {
        ForEachAccessible(iface->child(i), visit, depth + 1);
    }
    if (QAccessibleTableInterface* table = iface->tableInterface()) {
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                ForEachAccessible(table->cellAt(row, column), visit, depth + 1);
            }
        }
    }
}

inline void ForEachAccessible(QWidget* window,
                              const std::function<void(QAccessibleInterface*)>& visit) {
    ForEachAccessible(QAccessible::queryAccessibleInterface(window), visit);
}

// Every text of one interface: name, description, value, help, its text
// contents and, for a table cell, its header.
inline QStringList AccessibleTexts(QAccessibleInterface* iface) {
    QStringList texts;
    for (auto kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                      QAccessible::Help, QAccessible::Accelerator}) {
        texts << iface->text(kind);
    }
    if (QAccessibleTextInterface* text = iface->textInterface()) {
        texts << text->text(0, text->characterCount());
    }
    if (QAccessibleValueInterface* value = iface->valueInterface()) {
        texts << value->currentValue().toString();
    }
    if (QAccessibleTableCellInterface* cell = iface->tableCellInterface()) {
        for (QAccessibleInterface* header : cell->rowHeaderCells() + cell->columnHeaderCells()) {
            texts << header->text(QAccessible::Name);
        }
    }
    return texts;
}

// All texts of a window's accessible tree, one entry per text.
inline QStringList AllAccessibleTexts(QWidget* window) {
    QStringList all;
    ForEachAccessible(window, [&all](QAccessibleInterface* iface) {
        all << AccessibleTexts(iface);
    });
    return all;
}
