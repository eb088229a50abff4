[dir_count=4]
1;Cartella di lavoro;WORK
PATH=/srv/studio/lavoro
2;Prototipi e database;ptrn
PATH=/srv/studio/prototipi con spazi 
3;Ausiliari;DAUX
path=/srv/studio/aux
4;Doppione;work
PATH=/altro
righe dopo l'ultima cartella: ignorate
