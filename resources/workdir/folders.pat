[DIR_COUNT=3]
1;Cartella di lavoro;WORK
PATH=./
2;Database e prototipi delle tabelle;PTRN
PATH=pattern/
3;Impostazioni del programma;DAUX
PATH=ausiliari/
