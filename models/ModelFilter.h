#pragma once

/// \file
/// kardovia::FieldCondition, a condition on one field that a navigator's filter holds.

#include <kardovia/ModelsExport.h>

#include <QList>
#include <QVariant>

namespace kardovia {

/// One field compared with a value: the rows a filter keeps are those where every condition
/// holds. A database's adapter binds the value, never splicing it into a statement.
struct KARDOVIA_MODELS_EXPORT FieldCondition {
    /// How the field is compared with the value.
    enum class Comparison {
        Equal,          ///< the same value; a null value: the field is NULL
        NotEqual,       ///< another value (a NULL field is neither)
        Less,           ///< less than the value
        LessOrEqual,    ///< at most the value
        Greater,        ///< greater than the value
        GreaterOrEqual, ///< at least the value
        Contains        ///< the field's text contains the value's, case-insensitively
    };
    /// The field, a column of the navigator's model.
    int column = 0;
    /// How it is compared.
    Comparison comparison = Comparison::Equal;
    /// The value it is compared with; a null value stands for NULL.
    QVariant value;

    friend bool operator==(const FieldCondition&, const FieldCondition&) = default;
};

} // namespace kardovia
