/*
 * Builds a made-up data document for the benchmarks: four registers of equal length with Turkish
 * text, dates and amounts. One maker function builds one record, register_of() repeats it, and
 * generate_data_document() puts the registers under their keys. A single SeededRandom passes
 * through all of them, so adding, removing or moving one draw shifts the values drawn after it, in
 * later registers too.
 */
#include "bench/core/data_document_generator.h"
#include "bench/seeded_random.h"

#include "core/numbers.h"

#include <array>
#include <string>
#include <string_view>

namespace {

// The size in the type of these lists must match the entries: too many do not compile, and too few
// leave empty texts at the end that a pick could return. The Turkish letters take two bytes each
// in UTF-8, so the document is not plain ASCII.
constexpr std::array<std::string_view, 12> places = {"Ankara",  "İzmir", "Bursa", "Eskişehir", "Muğla",   "Çorum",
                                                     "Giresun", "Düzce", "Iğdır", "Şanlıurfa", "Kütahya", "Ağrı"};
constexpr std::array<std::string_view, 10> works = {"Köprü",  "Okul", "Konut", "Yol",  "İstinat",
                                                    "Menfez", "Depo", "Çatı",  "Şaft", "Gölet"};
constexpr std::array<std::string_view, 6> districts = {"Merkez", "OSB", "Sahil", "Kuzey", "Doğu", "Yenişehir"};
constexpr std::array<std::string_view, 12> months = {"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                                                     "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
constexpr std::array<std::string_view, 10> names = {"Ayşe Yılmaz", "Mehmet Öz", "Gül Şahin", "Ali Çelik", "Işıl Ak",
                                                    "Ömer Koç",    "Ece Güneş", "Can Doğan", "Şule Er",   "İlker Bal"};
constexpr std::array<std::string_view, 8> clients = {"Karayolları", "TOKİ",        "Belediye",   "DSİ",
                                                     "İl Özel İd.", "Özel Şirket", "Kooperatif", "Bakanlık"};
constexpr std::array<std::string_view, 6> weathers = {"Güneşli", "Bulutlu", "Yağışlı", "Karlı", "Rüzgârlı", "Sisli"};
constexpr std::array<std::string_view, 8> machines = {"Ekskavatör", "Greyder", "Silindir",      "Vinç",
                                                      "Kamyon",     "Loder",   "Beton pompası", "Yok"};
constexpr std::array<std::string_view, 10> jobs = {"Kazı", "Dolgu", "Beton döküm", "Kalıp",  "Demir bağlama",
                                                   "Sıva", "Boya",  "İzolasyon",   "Asfalt", "Tesviye"};
constexpr std::array<std::string_view, 6> units = {"m³", "m²", "m", "kg", "ton", "adet"};
constexpr std::array<std::string_view, 8> items = {"Beton C30",   "Nervürlü demir", "Kazı",    "Dolgu",
                                                   "Ahşap kalıp", "Tuğla duvar",    "Seramik", "Sıva"};

std::string number_text(int value) { return format_integer(value); }

// Works for 0 to 99 and keeps the leading zero: 7 gives '0' and '7'. From 100 on, the first
// character would no longer be a digit.
void append_two_digits(std::string &text, int value)
{
    text.push_back(static_cast<char>('0' + value / 10));
    text.push_back(static_cast<char>('0' + value % 10));
}

// Day, month and year with dots, such as 05.03.2024. The day stops at 28, so the date exists in
// every month, February included.
std::string date_text(SeededRandom &random)
{
    std::string text;
    append_two_digits(text, random.between(1, 28));
    text.push_back('.');
    append_two_digits(text, random.between(1, 12));
    text.push_back('.');
    text += number_text(random.between(2020, 2027));
    return text;
}

std::string joined(std::string_view a, std::string_view b)
{
    std::string text(a);
    text.push_back(' ');
    text += b;
    return text;
}

Json project(SeededRandom &random)
{
    Json record = Json::object();
    // Gives names such as "Ankara Köprü 3. Etap". They may repeat, so they do not identify a
    // record.
    record.set(
        "Proje Adı",
        Json(joined(random.pick(places), random.pick(works)) + " " + number_text(random.between(1, 9)) + ". Etap"));
    record.set("İşveren", Json(random.pick(clients)));
    record.set("Şantiye Şefi", Json(random.pick(names)));
    record.set("Konum", Json(joined(random.pick(places), random.pick(districts))));
    record.set("Başlangıç", Json(date_text(random)));
    record.set("Bitiş", Json(date_text(random)));
    record.set("İlerleme %", Json(number_text(random.between(0, 100))));
    return record;
}

Json daily(SeededRandom &random)
{
    Json record = Json::object();
    record.set("Tarih", Json(date_text(random)));
    record.set("Hava", Json(random.pick(weathers)));
    record.set("Personel", Json(number_text(random.between(2, 80))));
    std::string machine(random.pick(machines));
    // On a 1, a second machine follows after a comma, as in "Vinç, Loder", so the length of this
    // field varies.
    if (random.between(0, 1) == 1)
        machine += ", " + std::string(random.pick(machines));
    record.set("Makine", Json(std::move(machine)));
    record.set("Yapılan İş", Json(joined(random.pick(jobs), random.pick(works))));
    return record;
}

Json bill_item(SeededRandom &random)
{
    // Both amounts are drawn as whole hundredths and then divided, which keeps them to two
    // decimals: 12345 becomes 123.45. Quantities start at 0.01 and prices at 1.00, so neither is
    // zero.
    const int quantity_hundredths = random.between(1, 500000);
    const int price_hundredths = random.between(100, 2000000);
    const double quantity = quantity_hundredths / 100.0;
    const double price = price_hundredths / 100.0;
    // Only this text may get a comma, turning 123.45 into "123,45"; `quantity` itself stays a
    // number for the total.
    std::string quantity_text = format_double(quantity);
    if (random.between(0, 1) == 1) // typed with a decimal comma
        for (char &c : quantity_text)
            if (c == '.')
                c = ',';

    Json record = Json::object();
    record.set("Poz", Json(number_text(random.between(10, 99)) + "." + number_text(random.between(100, 999))));
    record.set("Tanım", Json(random.pick(items)));
    record.set("Birim", Json(random.pick(units)));
    record.set("Miktar", Json(std::move(quantity_text)));
    record.set("Birim Fiyat", Json(format_double(price)));
    // Worked out from the numbers and not from the texts, so the decimal comma has no effect on
    // it: 2.5 * 10.10 gives 25.25.
    record.set("Toplam", Json(round2(quantity * price)));
    return record;
}

Json progress_payment(SeededRandom &random)
{
    const int value = random.between(10000, 9000000);
    Json record = Json::object();
    record.set("Dönem", Json(number_text(random.between(1, 36)) + ". Hakediş " + std::string(random.pick(months))));
    record.set("İmalat Tutarı", Json(number_text(value)));
    record.set("KDV %", Json(std::string_view("20")));
    record.set("Teminat %", Json(std::string_view("6")));
    record.set("Diğer Kesinti", Json(number_text(random.between(0, 50000))));
    // Adds the 20 percent and takes off the 6 percent written as text above, so a change to either
    // must be made here too. The divisions drop fractions: 10007 gives 10007 + 2001 - 600 = 11408.
    // The largest value times 6 is 54,000,000, which fits an int.
    record.set("Net Ödeme", Json(number_text(value + value / 5 - value * 6 / 100)));
    return record;
}

// `make` is called once per record, in order, with the shared random source. A count of 0 gives an
// empty array.
Json register_of(Json (*make)(SeededRandom &), SeededRandom &random, std::size_t count)
{
    Json::Array records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(make(random));
    return Json(std::move(records));
}

} // namespace

Json generate_data_document(std::uint64_t seed, std::size_t records_per_register)
{
    SeededRandom random(seed);
    Json document = Json::object();
    // The order of these four calls decides which draws each register gets, so swapping two
    // changes the contents of both. The count applies to each register: 25,000 makes 100,000
    // records.
    document.set("projects", register_of(project, random, records_per_register));
    document.set("daily", register_of(daily, random, records_per_register));
    document.set("metraj", register_of(bill_item, random, records_per_register));
    document.set("hakedis", register_of(progress_payment, random, records_per_register));
    // The key is present but holds no records, so it adds nothing to the total.
    document.set("dxf", Json::array());
    return document;
}
