#pragma once

#include "output/page/surface_types.h"

#include <QByteArray>
#include <QImage>
#include <vector>

namespace zpx {

// A laid-out page kept as one block of bytes: what a long report's finished pages are
// held as until they are painted. A page of tables is thousands of small display items,
// each a list of strings on the heap; packed, it is a few times smaller and costs one
// allocation. Unpacking gives back the page exactly (every position, text, font and
// colour as it was).
class PackedPage {
public:
    explicit PackedPage(const Page& page);

    Page unpack() const;
    QSizeF paper() const { return m_paper; }

private:
    QSizeF m_paper;
    QByteArray m_bytes;
    std::vector<QImage> m_pictures; // implicitly shared with the page they came from
};

} // namespace zpx
