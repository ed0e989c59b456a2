#pragma once
#include <QString>

namespace qb::app {

// The product title shown in the frame's caption.
inline QString ProductTitle() { return QStringLiteral("Quillbook"); }

}  // namespace qb::app
