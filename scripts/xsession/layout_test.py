"""The designed layout's reader: the rows it takes, and every malformed row refused by its line.
Run from scripts/: python3 -m unittest xsession.layout_test"""

import unittest

from xsession.layout import Designed, read
from xsession.processes import Failure

GOOD = "Button1\tbutton\t8\t8\t75\t25\t11\t1\tdobavit\tpush button\tdobavit\t"

# What the row makes the reader say, after "test.tsv:3: ".
MALFORMED = {
    "short": (GOOD.rsplit("\t", 1)[0], "11 fields, expected 12"),
    "long": (GOOD + "\textra", "13 fields, expected 12"),
    "blanks only": ("\t\t", "3 fields, expected 12"),
    "letters": ("B\tbutton\t8\teight\t75\t25\t11\t1\tt\tpush button\tt\t", "top is 'eight', not a whole number"),
    "trailing letter": ("B\tbutton\t8\t8\t75x\t25\t11\t1\tt\tpush button\tt\t", "width is '75x', not a whole number"),
    "empty number": ("B\tbutton\t\t8\t75\t25\t11\t1\tt\tpush button\tt\t", "left is '', not a whole number"),
    "leading blank": ("B\tbutton\t8\t8\t75\t 25\t11\t1\tt\tpush button\tt\t", "height is ' 25', not a whole number"),
    "plus sign": ("B\tbutton\t8\t8\t75\t25\t+11\t1\tt\tpush button\tt\t", "font is '+11', not a whole number"),
    "fraction": ("B\tbutton\t8\t8\t75\t25\t11\t1.5\tt\tpush button\tt\t", "tab is '1.5', not a whole number"),
    "out of range": ("B\tbutton\t2147483648\t8\t75\t25\t11\t1\tt\tpush button\tt\t",
                     "left is '2147483648', not a whole number"),
    "digits of another script": ("B\tbutton\t8\t8\t७५\t25\t11\t1\tt\tpush button\tt\t", "width is '७५', not a whole number"),
}


class ReadTest(unittest.TestCase):
    def test_takes_every_field_of_a_row(self):
        rows = read(["# a comment\n", "\n", "Label7\tlabel\t232\t120\t39\t-13\t11\t-1\t поиска\tlabel\t поиска\t\n",
                     "Edit1\tedit\t96\t24\t60\t21\t11\t2\tseagate\ttext\tфирма\tLabel1\n"], "test.tsv")
        self.assertEqual(len(rows), 2)
        self.assertEqual(rows[0], {"name": "Label7", "kind": "label", "left": 232, "top": 120, "width": 39,
                                   "height": -13, "font": 11, "tab": -1, "text": " поиска", "role": "label",
                                   "accessible": " поиска", "label": "", "rect": (232, 120, 39, -13)})
        self.assertEqual((rows[1]["accessible"], rows[1]["label"]), ("фирма", "Label1"))

    def test_malformed_row_is_refused_by_its_line(self):
        for name, (row, saying) in MALFORMED.items():
            with self.subTest(name):
                with self.assertRaises(Failure) as refused:
                    read(["# comment\n", GOOD + "\n", row + "\n", GOOD + "\n"], "test.tsv")
                self.assertEqual(str(refused.exception), "test.tsv:3: " + saying)

    def test_reads_the_designed_file(self):
        designed = Designed()
        self.assertEqual(designed.window["name"], "Form1")
        self.assertEqual(designed.place("push button", "выход"), (8, 232, 75, 25))


if __name__ == "__main__":
    unittest.main()
