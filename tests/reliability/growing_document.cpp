/*
 * Builds each test document from a record count alone and recognises one by rebuilding it. Every
 * record depends only on its index, so recognition can take the count from the project list and
 * compare the whole document with a fresh build.
 */
#include "tests/reliability/growing_document.h"

#include "core/store.h"

#include <string>

namespace {

constexpr std::size_t largest_count = 80;

Json project_record(std::size_t i)
{
    Json record = Json::object();
    record.set("Proje Adı", "Şantiye " + std::to_string(i));
    record.set("İşveren", "Güneş İnşaat A.Ş.");
    record.set("Şantiye Şefi", "Çağrı Öztürk");
    record.set("Konum", std::string(300 + i % 17, 'x'));
    record.set("Başlangıç", "2026-01-" + std::to_string(1 + i % 28));
    record.set("Bitiş", "");
    record.set("İlerleme %", std::to_string(i % 101));
    return record;
}

Json bill_item(std::size_t i)
{
    Json item = Json::object();
    item.set("Poz", "15.150." + std::to_string(1000 + i));
    // The quotes, tab and backslash must be escaped in JSON, so a save exercises that too.
    item.set("Tanım", "Beton dökülmesi \"C25\"\t\u00e7\\");
    item.set("Birim", "m³");
    item.set("Miktar", std::to_string(i) + ",5");
    item.set("Birim Fiyat", "4");
    // Quantity times price plus i % 7 thousandths: item 8 gives 8.5 * 4 + 0.001 = 34.001.
    item.set("Toplam", static_cast<double>(i) * 4.0 + 2.0 + 1e-3 * static_cast<double>(i % 7));
    return item;
}

} // namespace

Json growing_document(std::size_t count)
{
    Json document = default_document();
    for (std::size_t i = 0; i < count; ++i) {
        document["projects"].push_back(project_record(i));
        document["metraj"].push_back(bill_item(i));
    }
    return document;
}

long growing_document_count(const Json &document)
{
    const Json *projects = document.find("projects");
    if (!projects || !projects->is_array())
        return -1;
    const std::size_t count = projects->size();
    // The list's size only proposes a count; a changed field or a missing bill item still gives
    // -1.
    return document == growing_document(count) ? static_cast<long>(count) : -1;
}

std::size_t next_growing_count(std::size_t count) { return count >= largest_count ? 1 : count + 1; }
