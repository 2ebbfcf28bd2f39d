"""Programs measured side by side: rounds in which each program is measured
once in turn (interleaved, so a change in the machine's load falls on all of
them alike), then each figure's median and range per program."""
import statistics


def interleaved(programs, measure, rounds):
    """programs: [(name, argument)]; measure(argument) gives {figure: value}.
    Returns {name: {figure: [values]}} after `rounds` rounds."""
    results = {name: {} for name, _ in programs}
    for _ in range(rounds):
        for name, argument in programs:
            for figure, value in measure(argument).items():
                results[name].setdefault(figure, []).append(value)
    return results


def report(results, formats, against_floor=()):
    """One line per program and figure: median and range. formats maps a
    figure to (unit, printf form). For each figure in against_floor, also
    each program's ratio to the floor's figure round by round."""
    for name, figures in results.items():
        for figure, values in figures.items():
            unit, form = formats.get(figure, ("", "%.3f"))
            print("%-28s %-26s median %s  range %s-%s %s (%d runs)" % (
                name, figure, form % statistics.median(values), form % min(values),
                form % max(values), unit, len(values)))
    # Each round's figure over the floor's of the same round: the machine's
    # drift between rounds (its idle states, its neighbours) falls on both.
    floor = results.get("floor", {})
    for name, figures in results.items():
        for figure, values in figures.items():
            base = floor.get(figure)
            if figure not in against_floor or name == "floor" or not base or len(base) != len(values) or min(base) <= 0:
                continue
            ratios = [v / b for v, b in zip(values, base)]
            print("%-28s %-26s median %.3fx  range %.3f-%.3fx the floor's of its round" % (
                name, figure, statistics.median(ratios), min(ratios), max(ratios)))


def take_option(args, name, default):
    """The value after `name` in args (both removed from args), as the
    default's type; the default when args has no `name`."""
    if name not in args:
        return default
    i = args.index(name)
    value = type(default)(args[i + 1])
    del args[i:i + 2]
    return value
