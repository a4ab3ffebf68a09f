// The dashboard: reads the collector's JSON API and draws it. Every value that comes from an event
// is put into the page as text (textContent, chart labels), never as markup.
'use strict';

const REFRESH_MS = 5000;
const token = new URLSearchParams(window.location.search).get('token') || '';
const charts = {};
const palette = ['#2f6fde', '#23a26d', '#e2803a', '#b04ad6', '#d23f57', '#1b9bb0', '#8a8f1c', '#6b4a2f'];

function query() {
  const params = new URLSearchParams();
  for (const id of ['from', 'to', 'version']) {
    const value = document.getElementById(id).value;
    if (value) params.set(id, value);
  }
  return params;
}

async function api(name) {
  const headers = token ? { Authorization: 'Bearer ' + token } : {};
  const response = await fetch('api/' + name + '?' + query().toString(), { headers, cache: 'no-store' });
  if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
  return response.json();
}

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text === null || text === undefined ? '–' : String(text);
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

function fillTable(id, rows, columns) {
  const body = document.querySelector('#' + id + ' tbody');
  const fresh = document.createElement('tbody');
  for (const item of rows) {
    const tr = document.createElement('tr');
    for (const [get, className] of columns) cell(tr, get(item), className);
    fresh.appendChild(tr);
  }
  body.replaceWith(fresh);
}

function percent(rate) { return rate === null || rate === undefined ? null : (rate * 100).toFixed(1) + ' %'; }
function seconds(s) { return s === null || s === undefined ? null : s.toFixed(1) + ' s'; }

function chart(id, config) {
  if (charts[id]) {
    charts[id].data = config.data;
    charts[id].update('none');
  } else {
    config.options = Object.assign({ responsive: true, maintainAspectRatio: false, animation: false }, config.options || {});
    charts[id] = new Chart(document.getElementById(id), config);
  }
  return charts[id];
}

// How many pixels of a canvas are painted: tells a reader of the page (and its tests) that a
// chart was drawn, not only created.
function paintedPixels(canvas) {
  const context = canvas.getContext('2d');
  const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
  let painted = 0;
  for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) painted++;
  return painted;
}

function drawFunnel(funnel) {
  const drawn = chart('funnel-chart', {
    type: 'bar',
    data: {
      labels: funnel.map((f) => 'Level ' + f.level),
      datasets: [
        { label: 'Started', data: funnel.map((f) => f.started), backgroundColor: '#2f6fde' },
        { label: 'Completed', data: funnel.map((f) => f.completed), backgroundColor: '#23a26d' },
        { label: 'Stopped here', data: funnel.map((f) => f.stopped), backgroundColor: '#d23f57' },
      ],
    },
    options: { scales: { y: { beginAtZero: true, ticks: { precision: 0 } } } },
  });
  drawn.canvas.dataset.painted = String(paintedPixels(drawn.canvas));
  fillTable('funnel-table', funnel, [
    [(f) => f.level, 'number'], [(f) => f.started, 'number'], [(f) => f.completed, 'number'],
    [(f) => percent(f.completion_rate), 'number'], [(f) => seconds(f.median_level_time_s), 'number'],
    [(f) => f.stopped, 'number'],
  ]);
}

function drawTypes(byType) {
  const times = [...new Set(byType.points.map((p) => p.t_ms))].sort((a, b) => a - b);
  const types = [...new Set(byType.points.map((p) => p.event_type))].sort();
  const hourly = byType.bucket_ms < 86400000;
  const label = (t) => {
    const iso = new Date(t).toISOString();
    return hourly ? iso.slice(5, 10) + ' ' + iso.slice(11, 16) : iso.slice(0, 10);
  };
  const counts = new Map(byType.points.map((p) => [p.t_ms + '\u0000' + p.event_type, p.count]));
  chart('types-chart', {
    type: 'bar',
    data: {
      labels: times.map(label),
      datasets: types.map((type, i) => ({
        label: type,
        data: times.map((t) => counts.get(t + '\u0000' + type) || 0),
        backgroundColor: palette[i % palette.length],
      })),
    },
    options: { scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true, ticks: { precision: 0 } } } },
  });
}

function drawSessions(sessions) {
  document.getElementById('total-sessions').textContent = String(sessions.sessions);
  document.getElementById('median-session').textContent = seconds(sessions.median_length_s) || '–';
  chart('sessions-chart', {
    type: 'bar',
    data: {
      labels: sessions.by_day.map((d) => d.day),
      datasets: [{ label: 'Sessions', data: sessions.by_day.map((d) => d.sessions), backgroundColor: '#1b9bb0' },
        { label: 'Median length (s)', data: sessions.by_day.map((d) => d.median_length_s), backgroundColor: '#e2803a' }],
    },
    options: { scales: { y: { beginAtZero: true } } },
  });
}

function fillVersions(versions) {
  const select = document.getElementById('version');
  const chosen = select.value;
  const known = new Set([...select.options].map((o) => o.value));
  for (const v of versions) {
    if (known.has(v)) continue;
    const option = document.createElement('option');
    option.value = v;
    option.textContent = v;
    select.appendChild(option);
  }
  select.value = chosen;
}

async function refresh() {
  const status = document.getElementById('status');
  try {
    const [totals, funnel, byType, sessions, retention, framerate, ads, recent, versions] = await Promise.all(
      ['totals', 'funnel', 'events_by_type', 'sessions', 'retention', 'framerate', 'ads', 'recent', 'versions'].map(api));
    document.getElementById('total-events').textContent = String(totals.events);
    document.getElementById('total-installations').textContent = String(totals.installations);
    drawFunnel(funnel);
    drawTypes(byType);
    drawSessions(sessions);
    fillTable('retention-table', retention, [
      [(r) => r.day], [(r) => r.installs, 'number'],
      [(r) => (r.d1_rate === null ? null : percent(r.d1_rate) + ' (' + r.d1_retained + ')'), 'number'],
      [(r) => (r.d7_rate === null ? null : percent(r.d7_rate) + ' (' + r.d7_retained + ')'), 'number'],
    ]);
    fillTable('framerate-table', framerate, [
      [(f) => f.level, 'number'], [(f) => f.reports, 'number'], [(f) => f.min_fps, 'number'],
      [(f) => (f.mean_fps === null ? null : f.mean_fps.toFixed(1)), 'number'],
    ]);
    fillTable('ads-table', ads, [[(a) => a.day], [(a) => a.opportunities, 'number'], [(a) => a.installations, 'number']]);
    fillTable('recent-table', recent, [
      [(e) => new Date(e.local_ts_millis).toISOString().replace('T', ' ').slice(0, 19)],
      [(e) => e.event_type], [(e) => e.value, 'value'], [(e) => e.installation_id], [(e) => e.app_version],
    ]);
    fillVersions(versions);
    status.textContent = 'Updated ' + new Date().toLocaleTimeString() + ' · refreshes every ' + REFRESH_MS / 1000 + ' s';
    document.body.dataset.loaded = 'true';
  } catch (error) {
    status.textContent = 'Could not load the figures: ' + error.message;
  }
}

function updateCsvLink() {
  const params = query();
  if (token) params.set('token', token);
  document.getElementById('csv').href = 'api/events.csv?' + params.toString();
}

document.getElementById('filters').addEventListener('submit', (event) => {
  event.preventDefault();
  updateCsvLink();
  refresh();
});
updateCsvLink();
refresh();
setInterval(refresh, REFRESH_MS);
