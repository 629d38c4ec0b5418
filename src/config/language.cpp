/*
 * Resolves language names to indices, keeps the current language and returns messages for it from
 * a table with one row per language and one column per message number. The current language starts
 * as English and changes only in set_language, which reads the configured language name and falls
 * back to English when the name is not recognised. get_language_string therefore gives English
 * text until set_language has run. It must be called again after the configured name changes,
 * because nothing else re-reads it.
 */
#include "config/language.h"

#include "core/error_util.h"
#include "config/game_config.h"

#include <cstring>
#include <strings.h>

// The position of each name is its language_t value, and it must match the row order of
// language_strings, which lists English, French, Italian, German and Spanish in the same order.
// The names are lowercase, and find_language_exact matches only this spelling.
const char* const language_names[NUM_LANGUAGES] = {"english", "french", "italian", "german", "spanish"};

namespace {
// File-local, so set_language is the only writer and get_current_language the only reader besides
// the table lookup.
language_t g_current_language = LANGUAGE_ENGLISH;
}

// Case-sensitive match: "french" gives 1, but "French" gives -1. A null name gives -1 instead of
// being passed to strcmp.
int find_language_exact(const char* name)
{
    if (!name) return -1;
    // Scans all NUM_LANGUAGES names in order and returns the first match; the names are distinct,
    // so at most one can match.
    for (int i = 0; i < NUM_LANGUAGES; ++i)
        if (std::strcmp(name, language_names[i]) == 0) return i;
    // -1 is the only failure value, and callers test for a negative result.
    return -1;
}

// Same contract as find_language_exact, but strcasecmp from <strings.h> ignores letter case, so
// "French" and "FRENCH" both give 1. A null name again gives -1 before any comparison.
int find_language_nocase(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < NUM_LANGUAGES; ++i)
        if (strcasecmp(name, language_names[i]) == 0) return i;
    // An empty string matches no name and also ends here with -1.
    return -1;
}

void set_language()
{
    // The name may be null, which find_language_nocase and the warning below both allow for.
    const char* name = getparam_language();
    // The lookup ignores case so that a configured name keeps working whatever its capitalisation.
    int index = find_language_nocase(name);
    if (index < 0) {
        // A null name is printed as an empty string, because passing null to %s is undefined.
        print_warning(10, "Unknown language %s", name ? name : "");
        // Falls back to English so that the current language always indexes a real row of the
        // table.
        index = LANGUAGE_ENGLISH;
    }
    // The cast is valid because index is now either a found position in 0..NUM_LANGUAGES-1 or
    // LANGUAGE_ENGLISH.
    g_current_language = static_cast<language_t>(index);
}

// Returns the language last set by set_language, or English if set_language has not run.
language_t get_current_language() { return g_current_language; }

// Returns the text of message k in the current language, in the table's Latin-1 bytes. Callers
// must treat it as read-only static text.
const char* get_language_string(int k)
{
    // Out-of-range message numbers, negative or at least NUM_MESSAGES, give an empty string, so
    // callers can display the result without checking it.
    if (k < 0 || k >= NUM_MESSAGES) return "";
    // No further check is needed on the row, because g_current_language is always a valid index. A
    // new message needs an entry in each of the five rows: a row that stops short leaves null
    // pointers, and this line returns them unchanged.
    return language_strings[g_current_language][k];
}

// Latin-1 bytes written as escapes, so the table means the same whatever
// encoding an editor assumes. Labels stay short: the screens give them fixed
// columns, and message 35 is also the default player name (letters only).
const char* const language_strings[NUM_LANGUAGES][NUM_MESSAGES] = {
    // English
    {
        "Loading, Please Wait...",  // 0
        "Loading",  // 1
        "Enter an event",  // 2
        "Practice",  // 3
        "High Scores",  // 4
        "Configure",  // 5
        "Credits",  // 6
        "Quit",  // 7
        "Select a player",  // 8
        "Player:",  // 9
        "Create New Player",  // 10
        "Delete Player",  // 11
        "Difficulty:",  // 12
        "Character:",  // 13
        "Back",  // 14
        "Continue",  // 15
        "Select event and cup",  // 16
        "Event:",  // 17
        "Cup:",  // 18
        "You must complete this cup next",  // 19
        "You've won this cup!",  // 20
        "You cannot enter this cup yet",  // 21
        "Select a race",  // 22
        "Needed to advance:",  // 23
        "Time:",  // 24
        "Herring:",  // 25
        "Score:",  // 26
        "Best result:",  // 27
        "Race won! Your best result:",  // 28
        "You don't have any lives left.",  // 29
        "You can't enter this race yet.",  // 30
        "Race!",  // 31
        "Race:",  // 32
        "Difficulty",  // 33
        "Race",  // 34
        "Player",  // 35
        "Herring",  // 36
        "Time",  // 37
        "Place",  // 38
        "Score",  // 39
        "Configuration",  // 40
        "Graphics",  // 41
        "Video",  // 42
        "Audio",  // 43
        "Controls",  // 44
        "Resume",  // 45
        "Configure Graphics",  // 46
        "Fog:",  // 47
        "UI Snow:",  // 48
        "Draw Reflections:",  // 49
        "Draw Shadows:",  // 50
        "Draw Player Shadows:",  // 51
        "Transition Textures:",  // 52
        "Bump Mapping:",  // 53
        "Accept",  // 54
        "Cancel",  // 55
        "Configure Video",  // 56
        "Resolution:",  // 57
        "Bits Per Pixel:",  // 58
        "Full Screen:",  // 59
        "Desktop",  // 60
        "Configure Audio",  // 61
        "Sound Effects:",  // 62
        "Music:",  // 63
        "Sound Volume:",  // 64
        "Music Volume:",  // 65
        "Configure Controls",  // 66
        "Paddle/Flap:",  // 67
        "Brake:",  // 68
        "Left Turn:",  // 69
        "Right Turn:",  // 70
        "Jump:",  // 71
        "Tricks:",  // 72
        "Reset:",  // 73
        "Pause:",  // 74
        "Change View:",  // 75
        "Race Over",  // 76
        "Place:",  // 77
        "Max Speed:",  // 78
        "Avg Speed:",  // 79
        "Race aborted.",  // 80
        "You beat your best score!",  // 81
        "Congratulations! You won the cup!",  // 82
        "You advanced to the next race!",  // 83
        "You didn't advance.",  // 84
        "Joysticks",  // 85
        "Configure Joysticks",  // 86
        "Use Joystick:",  // 87
        "Jump Button:",  // 88
        "Brake Button:",  // 89
        "Paddle Button:",  // 90
        "Trick Button:",  // 91
        "Reset Button:",  // 92
        "Pause Button:",  // 93
        "View Button:",  // 94
        "easy",  // 95
        "normal",  // 96
        "hard",  // 97
        "Head to Head",  // 98
        "Select Player 1",  // 99
        "Select Player 2",  // 100
        "Player 1",  // 101
        "Player 2",  // 102
        "Detail:",  // 103
        "Video mode change unsuccessful",  // 104
        "Speed Mode Enabled!",  // 105
        "Paused",  // 106
        "Made by the Zelvaro developers",  // 107
        "Core Development Team",  // 108
        "(Alphabetical Order)",  // 109
        "Additional Developers",  // 110
        "Music",  // 111
        "Sound Effects",  // 112
        "Original Penguin Design",  // 113
        "Thanks To:",  // 114
        "(In No Particular Order)",  // 115
        "Replay",  // 116
        "Ghost",  // 117
    },
    // French
    {
        "Chargement, veuillez patienter...",  // 0
        "Chargement",  // 1
        "Disputer une \xE9preuve",  // 2
        "Entra\xEEnement",  // 3
        "Meilleurs scores",  // 4
        "Configurer",  // 5
        "Cr\xE9"
        "dits",  // 6
        "Quitter",  // 7
        "Choisissez un joueur",  // 8
        "Joueur :",  // 9
        "Nouveau joueur",  // 10
        "Supprimer joueur",  // 11
        "Difficult\xE9 :",  // 12
        "Personnage :",  // 13
        "Retour",  // 14
        "Continuer",  // 15
        "Choisissez l'\xE9preuve et la coupe",  // 16
        "\xC9preuve :",  // 17
        "Coupe :",  // 18
        "C'est la prochaine coupe \xE0 gagner",  // 19
        "Vous avez gagn\xE9 cette coupe !",  // 20
        "Cette coupe est encore verrouill\xE9"
        "e",  // 21
        "Choisissez une course",  // 22
        "Pour vous qualifier :",  // 23
        "Temps :",  // 24
        "Harengs :",  // 25
        "Score :",  // 26
        "Meilleur r\xE9sultat :",  // 27
        "Course gagn\xE9"
        "e ! Votre record :",  // 28
        "Vous n'avez plus de vies.",  // 29
        "Cette course est encore verrouill\xE9"
        "e.",  // 30
        "En piste !",  // 31
        "Course :",  // 32
        "Difficult\xE9",  // 33
        "Course",  // 34
        "Joueur",  // 35
        "Harengs",  // 36
        "Temps",  // 37
        "Position",  // 38
        "Score",  // 39
        "Configuration",  // 40
        "Graphismes",  // 41
        "Vid\xE9o",  // 42
        "Son",  // 43
        "Commandes",  // 44
        "Reprendre",  // 45
        "R\xE9glages graphiques",  // 46
        "Brouillard :",  // 47
        "Neige des menus :",  // 48
        "Reflets :",  // 49
        "Ombres :",  // 50
        "Ombres des joueurs :",  // 51
        "Fondus de terrain :",  // 52
        "Placage de relief :",  // 53
        "Accepter",  // 54
        "Annuler",  // 55
        "R\xE9glages vid\xE9o",  // 56
        "R\xE9solution :",  // 57
        "Bits par pixel :",  // 58
        "Plein \xE9"
        "cran :",  // 59
        "Bureau",  // 60
        "R\xE9glages du son",  // 61
        "Effets sonores :",  // 62
        "Musique :",  // 63
        "Volume effets :",  // 64
        "Volume musique :",  // 65
        "R\xE9glages des commandes",  // 66
        "Propulsion :",  // 67
        "Freiner :",  // 68
        "Tourner \xE0 gauche :",  // 69
        "Tourner \xE0 droite :",  // 70
        "Sauter :",  // 71
        "Figures :",  // 72
        "Replacer :",  // 73
        "Pause :",  // 74
        "Changer de vue :",  // 75
        "Course termin\xE9"
        "e",  // 76
        "Position :",  // 77
        "Vitesse max :",  // 78
        "Vitesse moy. :",  // 79
        "Course abandonn\xE9"
        "e.",  // 80
        "Nouveau record personnel !",  // 81
        "Bravo ! Vous avez gagn\xE9 la coupe !",  // 82
        "Vous passez \xE0 la course suivante !",  // 83
        "Course non valid\xE9"
        "e.",  // 84
        "Manettes",  // 85
        "R\xE9glages des manettes",  // 86
        "Utiliser la manette :",  // 87
        "Bouton saut :",  // 88
        "Bouton frein :",  // 89
        "Bouton propulsion :",  // 90
        "Bouton figures :",  // 91
        "Bouton replacer :",  // 92
        "Bouton pause :",  // 93
        "Bouton vue :",  // 94
        "facile",  // 95
        "normal",  // 96
        "difficile",  // 97
        "Face \xE0 face",  // 98
        "Choix du joueur 1",  // 99
        "Choix du joueur 2",  // 100
        "Joueur 1",  // 101
        "Joueur 2",  // 102
        "D\xE9tails :",  // 103
        "\xC9"
        "chec du changement de mode vid\xE9o",  // 104
        "Mode vitesse activ\xE9 !",  // 105
        "En pause",  // 106
        "Cr\xE9\xE9 par les d\xE9veloppeurs de Zelvaro",  // 107
        "\xC9quipe de d\xE9veloppement",  // 108
        "(par ordre alphab\xE9tique)",  // 109
        "Autres d\xE9veloppeurs",  // 110
        "Musique",  // 111
        "Effets sonores",  // 112
        "Conception originale du pingouin",  // 113
        "Merci \xE0 :",  // 114
        "(sans ordre particulier)",  // 115
        "Rediffusion",  // 116
        "Fant\xF4me",  // 117
    },
    // Italian
    {
        "Caricamento in corso...",  // 0
        "Caricamento",  // 1
        "Partecipa a un evento",  // 2
        "Allenamento",  // 3
        "Migliori punteggi",  // 4
        "Configura",  // 5
        "Riconoscimenti",  // 6
        "Esci",  // 7
        "Scegli un giocatore",  // 8
        "Giocatore:",  // 9
        "Nuovo giocatore",  // 10
        "Elimina giocatore",  // 11
        "Difficolt\xE0:",  // 12
        "Personaggio:",  // 13
        "Indietro",  // 14
        "Continua",  // 15
        "Scegli evento e coppa",  // 16
        "Evento:",  // 17
        "Coppa:",  // 18
        "Ora devi completare questa coppa",  // 19
        "Hai vinto questa coppa!",  // 20
        "Questa coppa non \xE8 ancora aperta",  // 21
        "Scegli una gara",  // 22
        "Per avanzare serve:",  // 23
        "Tempo:",  // 24
        "Aringhe:",  // 25
        "Punteggio:",  // 26
        "Miglior risultato:",  // 27
        "Gara vinta! Il tuo record:",  // 28
        "Non hai pi\xF9 vite.",  // 29
        "Questa gara non \xE8 ancora aperta.",  // 30
        "Via!",  // 31
        "Gara:",  // 32
        "Difficolt\xE0",  // 33
        "Gara",  // 34
        "Giocatore",  // 35
        "Aringhe",  // 36
        "Tempo",  // 37
        "Posizione",  // 38
        "Punteggio",  // 39
        "Configurazione",  // 40
        "Grafica",  // 41
        "Video",  // 42
        "Audio",  // 43
        "Controlli",  // 44
        "Riprendi",  // 45
        "Impostazioni grafiche",  // 46
        "Nebbia:",  // 47
        "Neve nei menu:",  // 48
        "Riflessi:",  // 49
        "Ombre:",  // 50
        "Ombre dei giocatori:",  // 51
        "Transizioni terreno:",  // 52
        "Bump mapping:",  // 53
        "Accetta",  // 54
        "Annulla",  // 55
        "Impostazioni video",  // 56
        "Risoluzione:",  // 57
        "Bit per pixel:",  // 58
        "Schermo intero:",  // 59
        "Desktop",  // 60
        "Impostazioni audio",  // 61
        "Effetti sonori:",  // 62
        "Musica:",  // 63
        "Volume effetti:",  // 64
        "Volume musica:",  // 65
        "Impostazioni controlli",  // 66
        "Spinta:",  // 67
        "Frena:",  // 68
        "Gira a sinistra:",  // 69
        "Gira a destra:",  // 70
        "Salta:",  // 71
        "Acrobazie:",  // 72
        "Riposiziona:",  // 73
        "Pausa:",  // 74
        "Cambia visuale:",  // 75
        "Gara finita",  // 76
        "Posizione:",  // 77
        "Velocit\xE0 max:",  // 78
        "Velocit\xE0 media:",  // 79
        "Gara interrotta.",  // 80
        "Hai battuto il tuo record!",  // 81
        "Complimenti! Hai vinto la coppa!",  // 82
        "Passi alla gara successiva!",  // 83
        "Gara non superata.",  // 84
        "Joystick",  // 85
        "Impostazioni joystick",  // 86
        "Usa joystick:",  // 87
        "Pulsante salto:",  // 88
        "Pulsante freno:",  // 89
        "Pulsante spinta:",  // 90
        "Pulsante acrobazie:",  // 91
        "Pulsante riposiziona:",  // 92
        "Pulsante pausa:",  // 93
        "Pulsante visuale:",  // 94
        "facile",  // 95
        "normale",  // 96
        "difficile",  // 97
        "Testa a testa",  // 98
        "Scegli giocatore 1",  // 99
        "Scegli giocatore 2",  // 100
        "Giocatore 1",  // 101
        "Giocatore 2",  // 102
        "Dettaglio:",  // 103
        "Cambio modalit\xE0 video fallito",  // 104
        "Modalit\xE0 velocit\xE0 attiva!",  // 105
        "In pausa",  // 106
        "Creato dagli sviluppatori di Zelvaro",  // 107
        "Squadra di sviluppo",  // 108
        "(in ordine alfabetico)",  // 109
        "Altri sviluppatori",  // 110
        "Musica",  // 111
        "Effetti sonori",  // 112
        "Disegno originale del pinguino",  // 113
        "Grazie a:",  // 114
        "(in nessun ordine particolare)",  // 115
        "Replay",  // 116
        "Fantasma",  // 117
    },
    // German
    {
        "Wird geladen, bitte warten...",  // 0
        "Lade",  // 1
        "Wettbewerb starten",  // 2
        "Training",  // 3
        "Bestenliste",  // 4
        "Einstellungen",  // 5
        "Mitwirkende",  // 6
        "Beenden",  // 7
        "Spieler w\xE4hlen",  // 8
        "Spieler:",  // 9
        "Neuer Spieler",  // 10
        "Spieler l\xF6schen",  // 11
        "Schwierigkeit:",  // 12
        "Figur:",  // 13
        "Zur\xFC"
        "ck",  // 14
        "Weiter",  // 15
        "Wettbewerb und Pokal w\xE4hlen",  // 16
        "Wettbewerb:",  // 17
        "Pokal:",  // 18
        "Diesen Pokal musst du jetzt gewinnen",  // 19
        "Diesen Pokal hast du gewonnen!",  // 20
        "Dieser Pokal ist noch gesperrt",  // 21
        "Rennen w\xE4hlen",  // 22
        "Zum Weiterkommen n\xF6tig:",  // 23
        "Zeit:",  // 24
        "Heringe:",  // 25
        "Punkte:",  // 26
        "Bestes Ergebnis:",  // 27
        "Rennen gewonnen! Dein Rekord:",  // 28
        "Du hast keine Leben mehr.",  // 29
        "Dieses Rennen ist noch gesperrt.",  // 30
        "Los!",  // 31
        "Rennen:",  // 32
        "Schwierigkeit",  // 33
        "Rennen",  // 34
        "Spieler",  // 35
        "Heringe",  // 36
        "Zeit",  // 37
        "Platz",  // 38
        "Punkte",  // 39
        "Einstellungen",  // 40
        "Grafik",  // 41
        "Video",  // 42
        "Audio",  // 43
        "Steuerung",  // 44
        "Fortsetzen",  // 45
        "Grafikeinstellungen",  // 46
        "Nebel:",  // 47
        "Men\xFCschnee:",  // 48
        "Spiegelungen:",  // 49
        "Schatten:",  // 50
        "Spielerschatten:",  // 51
        "\xDC"
        "bergangstexturen:",  // 52
        "Bump-Mapping:",  // 53
        "Annehmen",  // 54
        "Abbrechen",  // 55
        "Videoeinstellungen",  // 56
        "Aufl\xF6sung:",  // 57
        "Farbtiefe:",  // 58
        "Vollbild:",  // 59
        "Desktop",  // 60
        "Audioeinstellungen",  // 61
        "Soundeffekte:",  // 62
        "Musik:",  // 63
        "Effektlautst\xE4rke:",  // 64
        "Musiklautst\xE4rke:",  // 65
        "Steuerung einstellen",  // 66
        "Paddeln/Flattern:",  // 67
        "Bremsen:",  // 68
        "Nach links:",  // 69
        "Nach rechts:",  // 70
        "Springen:",  // 71
        "Tricks:",  // 72
        "Zur\xFC"
        "cksetzen:",  // 73
        "Pause:",  // 74
        "Ansicht wechseln:",  // 75
        "Rennen beendet",  // 76
        "Platz:",  // 77
        "H\xF6"
        "chsttempo:",  // 78
        "Durchschnitt:",  // 79
        "Rennen abgebrochen.",  // 80
        "Neuer pers\xF6nlicher Rekord!",  // 81
        "Gl\xFC"
        "ckwunsch! Pokal gewonnen!",  // 82
        "Weiter zum n\xE4"
        "chsten Rennen!",  // 83
        "Nicht weitergekommen.",  // 84
        "Joysticks",  // 85
        "Joysticks einstellen",  // 86
        "Joystick benutzen:",  // 87
        "Sprungtaste:",  // 88
        "Bremstaste:",  // 89
        "Paddeltaste:",  // 90
        "Tricktaste:",  // 91
        "R\xFC"
        "cksetztaste:",  // 92
        "Pausetaste:",  // 93
        "Ansichtstaste:",  // 94
        "leicht",  // 95
        "normal",  // 96
        "schwer",  // 97
        "Kopf an Kopf",  // 98
        "Spieler 1 w\xE4hlen",  // 99
        "Spieler 2 w\xE4hlen",  // 100
        "Spieler 1",  // 101
        "Spieler 2",  // 102
        "Detailstufe:",  // 103
        "Videomodus-Wechsel fehlgeschlagen",  // 104
        "Tempomodus aktiviert!",  // 105
        "Pausiert",  // 106
        "Gemacht von den Zelvaro-Entwicklern",  // 107
        "Kernentwicklerteam",  // 108
        "(alphabetisch)",  // 109
        "Weitere Entwickler",  // 110
        "Musik",  // 111
        "Klangeffekte",  // 112
        "Urspr\xFCngliches Pinguin-Design",  // 113
        "Dank an:",  // 114
        "(in keiner bestimmten Reihenfolge)",  // 115
        "Wiederholung",  // 116
        "Geist",  // 117
    },
    // Spanish
    {
        "Cargando, por favor espera...",  // 0
        "Cargando",  // 1
        "Competir en un evento",  // 2
        "Entrenamiento",  // 3
        "R\xE9"
        "cords",  // 4
        "Configurar",  // 5
        "Cr\xE9"
        "ditos",  // 6
        "Salir",  // 7
        "Elige un jugador",  // 8
        "Jugador:",  // 9
        "Nuevo jugador",  // 10
        "Borrar jugador",  // 11
        "Dificultad:",  // 12
        "Personaje:",  // 13
        "Volver",  // 14
        "Continuar",  // 15
        "Elige evento y copa",  // 16
        "Evento:",  // 17
        "Copa:",  // 18
        "Ahora debes completar esta copa",  // 19
        "\xA1Has ganado esta copa!",  // 20
        "A\xFAn no puedes jugar esta copa",  // 21
        "Elige una carrera",  // 22
        "Para avanzar necesitas:",  // 23
        "Tiempo:",  // 24
        "Arenques:",  // 25
        "Puntos:",  // 26
        "Mejor resultado:",  // 27
        "\xA1"
        "Carrera ganada! Tu r\xE9"
        "cord:",  // 28
        "No te quedan vidas.",  // 29
        "A\xFAn no puedes correr esta carrera.",  // 30
        "\xA1"
        "A correr!",  // 31
        "Carrera:",  // 32
        "Dificultad",  // 33
        "Carrera",  // 34
        "Jugador",  // 35
        "Arenques",  // 36
        "Tiempo",  // 37
        "Puesto",  // 38
        "Puntos",  // 39
        "Configuraci\xF3n",  // 40
        "Gr\xE1"
        "ficos",  // 41
        "V\xED"
        "deo",  // 42
        "Sonido",  // 43
        "Controles",  // 44
        "Reanudar",  // 45
        "Configurar gr\xE1"
        "ficos",  // 46
        "Niebla:",  // 47
        "Nieve en men\xFAs:",  // 48
        "Reflejos:",  // 49
        "Sombras:",  // 50
        "Sombras del jugador:",  // 51
        "Fundido de terreno:",  // 52
        "Mapeado de relieve:",  // 53
        "Aceptar",  // 54
        "Cancelar",  // 55
        "Configurar v\xED"
        "deo",  // 56
        "Resoluci\xF3n:",  // 57
        "Bits por p\xEDxel:",  // 58
        "Pantalla completa:",  // 59
        "Escritorio",  // 60
        "Configurar sonido",  // 61
        "Efectos sonoros:",  // 62
        "M\xFAsica:",  // 63
        "Volumen efectos:",  // 64
        "Volumen m\xFAsica:",  // 65
        "Configurar controles",  // 66
        "Impulso:",  // 67
        "Frenar:",  // 68
        "Girar a la izquierda:",  // 69
        "Girar a la derecha:",  // 70
        "Saltar:",  // 71
        "Acrobacias:",  // 72
        "Recolocar:",  // 73
        "Pausa:",  // 74
        "Cambiar vista:",  // 75
        "Carrera terminada",  // 76
        "Puesto:",  // 77
        "Vel. m\xE1xima:",  // 78
        "Vel. media:",  // 79
        "Carrera abandonada.",  // 80
        "\xA1Has batido tu r\xE9"
        "cord!",  // 81
        "\xA1"
        "Enhorabuena! \xA1Has ganado la copa!",  // 82
        "\xA1Pasas a la siguiente carrera!",  // 83
        "No has avanzado.",  // 84
        "Joysticks",  // 85
        "Configurar joysticks",  // 86
        "Usar joystick:",  // 87
        "Bot\xF3n de salto:",  // 88
        "Bot\xF3n de freno:",  // 89
        "Bot\xF3n de impulso:",  // 90
        "Bot\xF3n de acrobacias:",  // 91
        "Bot\xF3n de recolocar:",  // 92
        "Bot\xF3n de pausa:",  // 93
        "Bot\xF3n de vista:",  // 94
        "f\xE1"
        "cil",  // 95
        "normal",  // 96
        "dif\xED"
        "cil",  // 97
        "Cara a cara",  // 98
        "Elige jugador 1",  // 99
        "Elige jugador 2",  // 100
        "Jugador 1",  // 101
        "Jugador 2",  // 102
        "Detalle:",  // 103
        "No se pudo cambiar el modo de v\xED"
        "deo",  // 104
        "\xA1Modo velocidad activado!",  // 105
        "En pausa",  // 106
        "Hecho por los desarrolladores de Zelvaro",  // 107
        "Equipo de desarrollo",  // 108
        "(por orden alfab\xE9tico)",  // 109
        "Otros desarrolladores",  // 110
        "M\xFAsica",  // 111
        "Efectos de sonido",  // 112
        "Dise\xF1o original del ping\xFCino",  // 113
        "Gracias a:",  // 114
        "(sin un orden particular)",  // 115
        "Repetici\xF3n",  // 116
        "Fantasma",  // 117
    },
};
