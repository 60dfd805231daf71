#!/usr/bin/env python3
"""Writes sample data for trying Tarvelo out and for the README pictures.

  sample_data.py --appdata DIR   writes DIR/Brelvok/Tarvelo/data.json: a data
                                 document with Turkish sample projects, site
                                 log entries, bill items, progress payments,
                                 offers, personnel, subcontractors and company
                                 details
  sample_data.py --dxf FILE      writes a small DXF floor plan with walls,
                                 columns, a floor slab, axes and door and
                                 window blocks on their layers
  --filed                        with --appdata: the site log, the bill items,
                                 the progress payments and the drawing's
                                 results filed under the sample projects
  --choose N                     with --filed: project N (from 1) chosen in
                                 the sidebar; 0 leaves every project shown

Start the program with APPDATA=DIR to open the sample document; an existing
data file there is not overwritten unless --force is given.
"""

import argparse
import json
import os
import sys


def bill_item(code, text, unit, quantity, unit_price):
    """A bill item as the bill of quantities page stores it: the typed texts
    and the total rounded to two decimals (a comma counts as the point)."""
    total = round(float(quantity.replace(",", ".")) * float(unit_price.replace(",", ".")), 2)
    return {"Poz": code, "Tanım": text, "Birim": unit, "Miktar": quantity,
            "Birim Fiyat": unit_price, "Toplam": total}


def data_document():
    projects = [
        {"Proje Adı": "Kadıköy Konut Projesi", "İşveren": "Moda Yapı Kooperatifi",
         "Şantiye Şefi": "Mehmet Yılmaz", "Konum": "İstanbul / Kadıköy",
         "Başlangıç": "03.03.2025", "Bitiş": "30.06.2026", "İlerleme %": "42"},
        {"Proje Adı": "Çankaya İlkokulu Ek Bina", "İşveren": "Ankara İl Özel İdaresi",
         "Şantiye Şefi": "Ayşe Demir", "Konum": "Ankara / Çankaya",
         "Başlangıç": "14.04.2025", "Bitiş": "15.09.2025", "İlerleme %": "78"},
        {"Proje Adı": "Bornova Depo ve Ofis", "İşveren": "Ege Lojistik A.Ş.",
         "Şantiye Şefi": "Can Öztürk", "Konum": "İzmir / Bornova",
         "Başlangıç": "02.06.2025", "Bitiş": "28.02.2026", "İlerleme %": "15"},
    ]
    daily = [
        {"Tarih": "16.06.2025", "Hava": "Güneşli, 27 °C", "Personel": "18",
         "Makine": "Kule vinç, beton pompası", "Yapılan İş": "3. kat döşeme betonu döküldü"},
        {"Tarih": "17.06.2025", "Hava": "Parçalı bulutlu", "Personel": "15",
         "Makine": "Kule vinç", "Yapılan İş": "Kür, 4. kat kolon kalıpları"},
        {"Tarih": "18.06.2025", "Hava": "Yağmurlu", "Personel": "9",
         "Makine": "-", "Yapılan İş": "Bodrum yalıtımı, iş güvenliği eğitimi"},
    ]
    metraj = [
        bill_item("15.150.1005", "C25/30 hazır beton", "m³", "186,5", "2450"),
        bill_item("15.160.1003", "Nervürlü inşaat demiri", "ton", "21,75", "28900"),
        bill_item("15.180.1003", "Plywood beton kalıbı", "m²", "1240", "385,50"),
        bill_item("15.215.1001", "Tuğla duvar, 19 cm", "m²", "642,3", "512"),
        bill_item("15.250.1011", "Çimento esaslı iç sıva", "m²", "1284,6", "178,25"),
        bill_item("15.275.1101", "Seramik kaplama 30x60", "m²", "356", "640"),
    ]
    hakedis = [
        {"Dönem": "Mart 2025", "İmalat Tutarı": "1.250.000,00", "KDV %": "20",
         "Teminat %": "6", "Diğer Kesinti": "12.500,00", "Net Ödeme": "1.412.500,00"},
        {"Dönem": "Nisan 2025", "İmalat Tutarı": "2.180.400,00", "KDV %": "20",
         "Teminat %": "6", "Diğer Kesinti": "0", "Net Ödeme": "2.485.656,00"},
    ]
    offers = [
        {"Teklif No": "TKL-2025-014", "Müşteri": "Marmara Otelcilik", "İş Tanımı": "Otel girişi kanopi ve peyzaj",
         "Tutar": "1.850.000", "Durum": "Hazırlandı", "Tarih": "05.06.2025"},
        {"Teklif No": "TKL-2025-015", "Müşteri": "Bursa Tekstil", "İş Tanımı": "Fabrika çatı yenileme",
         "Tutar": "3.420.000", "Durum": "Gönderildi", "Tarih": "11.06.2025"},
    ]
    personnel = [
        {"Ad Soyad": "Mehmet Yılmaz", "Görev": "Şantiye Şefi", "Telefon": "0532 000 00 01",
         "Şantiye": "Kadıköy", "Giriş Tarihi": "01.02.2023", "Durum": "Aktif"},
        {"Ad Soyad": "Zeynep Kaya", "Görev": "Metraj Mühendisi", "Telefon": "0533 000 00 02",
         "Şantiye": "Merkez Ofis", "Giriş Tarihi": "15.09.2024", "Durum": "Aktif"},
        {"Ad Soyad": "Hasan Çelik", "Görev": "Kalıp Ustası", "Telefon": "0544 000 00 03",
         "Şantiye": "Çankaya", "Giriş Tarihi": "03.04.2025", "Durum": "Aktif"},
    ]
    subcontractors = [
        {"Firma": "Doğan Elektrik Ltd.", "Yetkili": "Serkan Doğan", "İş Kapsamı": "Elektrik tesisatı",
         "Telefon": "0216 000 00 10", "Sözleşme Tutarı": "960.000", "Durum": "Aktif"},
        {"Firma": "Akın Mekanik", "Yetkili": "Elif Akın", "İş Kapsamı": "Sıhhi tesisat ve ısıtma",
         "Telefon": "0312 000 00 11", "Sözleşme Tutarı": "1.240.000", "Durum": "Aktif"},
    ]
    company = {"Firma Adı": "Örnek Yapı İnşaat Taahhüt Ltd. Şti.", "Yetkili": "Ali Vural",
               "Telefon": "0216 000 00 00", "E-posta": "bilgi@ornekyapi.example",
               "Web": "https://ornekyapi.example", "Adres": "Caferağa Mah. Örnek Sok. No:1 Kadıköy / İstanbul"}
    return {"projects": projects, "daily": daily, "metraj": metraj, "hakedis": hakedis, "dxf": [],
            "offers": offers, "personnel": personnel, "subcontractors": subcontractors,
            "company": company}


class Drawing:
    """The entities section of a DXF drawing in the text form, one group
    code and one value a line."""

    def __init__(self):
        self.lines = []

    def group(self, code, value):
        self.lines += [str(code), str(value)]

    def line(self, layer, start, end):
        self.group(0, "LINE")
        self.group(8, layer)
        self.group(10, start[0])
        self.group(20, start[1])
        self.group(11, end[0])
        self.group(21, end[1])

    def polyline(self, layer, points, closed):
        self.group(0, "LWPOLYLINE")
        self.group(8, layer)
        self.group(90, len(points))
        self.group(70, 1 if closed else 0)
        for x, y in points:
            self.group(10, x)
            self.group(20, y)

    def rectangle(self, layer, x, y, width, height):
        self.polyline(layer, [(x, y), (x + width, y), (x + width, y + height), (x, y + height)], True)

    def insert(self, layer, block, x, y):
        self.group(0, "INSERT")
        self.group(8, layer)
        self.group(2, block)
        self.group(10, x)
        self.group(20, y)

    def text(self):
        body = ["0", "SECTION", "2", "ENTITIES"] + self.lines + ["0", "ENDSEC", "0", "EOF"]
        return "\n".join(body) + "\n"


def floor_plan():
    """A 14 x 9 m floor in metres: outer and inner walls, columns on a grid,
    the floor slab, the axes, four doors and seven windows."""
    d = Drawing()
    d.polyline("DUVAR", [(0, 0), (14, 0), (14, 9), (0, 9)], True)
    d.line("DUVAR", (5, 0), (5, 9))
    d.line("DUVAR", (5, 4.5), (14, 4.5))
    d.line("DUVAR", (9.5, 4.5), (9.5, 9))
    for x in (0, 5, 9.5, 14):
        for y in (0, 4.5, 9):
            d.rectangle("KOLON", x - 0.15, y - 0.25, 0.3, 0.5)
    d.rectangle("DÖŞEME", 0, 0, 14, 9)
    for x in (0, 5, 9.5, 14):
        d.line("AKS", (x, -1.5), (x, 10.5))
    for y in (0, 4.5, 9):
        d.line("AKS", (-1.5, y), (15.5, y))
    d.polyline("MERDİVEN", [(1, 1), (4, 1), (4, 3.5)], False)
    for x, y in ((2.5, 0), (5, 2), (7, 4.5), (11.5, 4.5)):
        d.insert("KAPI", "KAPI_90", x, y)
    for x, y in ((0, 6.5), (2.5, 9), (7, 9), (11.5, 9), (14, 6.5), (14, 2.2), (9.5, 0)):
        d.insert("PENCERE", "PENCERE_120", x, y)
    return d.text()


PROJECT_IDS = ["kdk7m2pa", "cnk4r8tw", "brn3x6qe"]

# Which project each sample record belongs to, by index into PROJECT_IDS.
FILING = {
    "daily": [0, 0, 1],
    "metraj": [0, 0, 0, 1, 1, 2],
    "hakedis": [0, 1],
    "offers": [2, None],
    "subcontractors": [0, 1],
}

# The layer totals of a take-off of each project, as the DXF page stores them.
TAKE_OFFS = [
    [("A-DUVAR", 186.4, 0.0, 0), ("A-KAPI", 0.0, 0.0, 14), ("S-DOSEME", 0.0, 412.6, 0)],
    [("A-DUVAR", 92.15, 0.0, 0), ("A-PENCERE", 0.0, 0.0, 22)],
]


def filed_document(choose):
    """The sample document with its records filed under the projects, ids
    where the program puts them: at the end of each record."""
    document = data_document()
    for project, project_id in zip(document["projects"], PROJECT_IDS):
        project["proje_id"] = project_id
    for key, owners in FILING.items():
        for record, owner in zip(document[key], owners):
            if owner is not None:
                record["proje_id"] = PROJECT_IDS[owner]
    document["daily"].append({"Tarih": "18.06.2025", "Hava": "Güneşli, 31 °C", "Personel": "22",
                              "Makine": "Ekskavatör", "Yapılan İş": "Temel kazısı tamamlandı",
                              "proje_id": PROJECT_IDS[1]})
    for owner, layers in enumerate(TAKE_OFFS):
        for layer, length, area, count in layers:
            document["dxf"].append({"Layer": layer, "Toplam Uzunluk": length, "Kapalı Alan": area,
                                    "Blok Adedi": count, "proje_id": PROJECT_IDS[owner]})
    if choose:
        document["tarvelo"] = {"secili_proje": PROJECT_IDS[choose - 1]}
    return document


def write(path, text, force):
    if os.path.exists(path) and not force:
        sys.exit(f"sample_data.py: {path} exists; --force overwrites it")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    print(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--appdata", help="folder to use as APPDATA")
    parser.add_argument("--dxf", help="DXF file to write")
    parser.add_argument("--force", action="store_true", help="overwrite existing files")
    parser.add_argument("--filed", action="store_true", help="records filed under the sample projects")
    parser.add_argument("--choose", type=int, default=0, choices=range(len(PROJECT_IDS) + 1),
                        help="with --filed: the project chosen (from 1), 0 for every project")
    options = parser.parse_args()
    if not options.appdata and not options.dxf:
        parser.error("give --appdata DIR, --dxf FILE or both")
    if options.choose and not options.filed:
        parser.error("--choose needs --filed")
    if options.appdata:
        sample = filed_document(options.choose) if options.filed else data_document()
        document = json.dumps(sample, ensure_ascii=False, indent=2)
        write(os.path.join(options.appdata, "Brelvok", "Tarvelo", "data.json"), document, options.force)
    if options.dxf:
        write(options.dxf, floor_plan(), options.force)


if __name__ == "__main__":
    main()
