// Finds a widget of a tree by the text it shows: a combo box by one of its items.
#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>

#include <type_traits>

/// The nth widget of kind W below root whose text is `text` (a combo box: holding it as an
/// item), or null.
template <class W>
W* byText(QWidget* root, const QString& text, int nth = 0) {
    for (W* w : root->findChildren<W*>()) {
        bool match = false;
        if constexpr (std::is_base_of_v<QComboBox, W>)
            match = w->findText(text) >= 0;
        else
            match = w->text() == text;
        if (match && nth-- == 0)
            return w;
    }
    return nullptr;
}
