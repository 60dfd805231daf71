#pragma once

class Main;
class QFrame;

// The settings page's section "Paylaşımlı Veri (PostgreSQL)": the server's
// address (host, port, database, user), testing and making the connection,
// going back to the data file, moving the local data to an empty database
// and backing the server's data up as a data file. The password is asked
// each time it is needed and kept only in memory, unless the user ticks
// "Parolayı hatırla" (where the program has a keyring): then the system's
// keyring keeps it.
QFrame *shared_data_card(Main &main);
