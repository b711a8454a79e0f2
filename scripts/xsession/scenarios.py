"""The case two drivers share: app/e2e_test.py runs it with an X server's keys and clicks,
desktop/desktop_e2e.py with a Wayland client's accessibility actions."""

from xsession.processes import expect

FIRMS = ("Сигейт", "Хитачи")  # what case_typing types; on X, bind_letters(FIRMS) first


def case_typing(s):
    """Two records entered and added, the grid read back in order, then a search for the second.
    Needs the accessibility bus."""
    r = s.on_bus()
    firm, price = r.control("text", "фирма"), r.control("text", "цена")
    result = [r.index("label", name) for name in ("результат", " поиска", "по цене")]
    blank = ["", "", "", ""]
    rows = []
    for name, cost in ((FIRMS[0], "4500"), (FIRMS[1], "700")):
        s.enter("фирма", name)
        s.enter("цена", cost)
        expect(f"the edits read {name!r} and {cost!r}", lambda: (r.text(firm), r.text(price)),
               lambda got, want=(name, cost): got == want)
        s.push("добавить")
        rows.append([name, "barracuda", "80", cost])
        expect(f"the grid lists {[row[0] for row in rows]} in order, a blank row below", r.grid,
               lambda g, want=rows + [blank]: g == want)
    s.push("поиск")  # looks up the price in the search field, 700 as the layout sets it
    expect("the search shows the second record", lambda: r.names_at(result),
           lambda names: names == [FIRMS[1], "barracuda", "80"])
    s.exit_by_button()
